#pragma once

#include <functional>

// Asks condition every 50 ms until it holds (true) or timeoutMs have passed
// (false).
bool waitFor(const std::function<bool()>& condition, int timeoutMs = 10000);
