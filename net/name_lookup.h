#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/socket.h"

// Answers a name with its addresses (port 0); may block for a long time.
using Resolver = std::function<std::vector<platform::IpEndpoint>(const std::string& host)>;
// Asked every few milliseconds while a lookup or a connect waits; true ends it.
using StopCheck = std::function<bool()>;

// Every address of host: a literal IPv4 or IPv6 address as it stands, a name
// as resolver answers it, asked up to NetAddress::kResolveTries times with
// NetAddress::kResolveRetryMs between tries. Empty when no try found an
// address (logged) or when stopped said so, which ends the wait within
// kStopCheckMs.
//
// The system's resolver cannot be interrupted, so each try runs on a helper
// thread of its own; a stop leaves it to finish in the background and drop
// its answer. The resolver is copied to that thread, so whatever it refers
// to must be shared with it rather than borrowed.
std::vector<platform::IpEndpoint> lookUpHost(const std::string& host, const Resolver& resolver,
                                             const StopCheck& stopped);

constexpr int32_t kStopCheckMs = 10;
