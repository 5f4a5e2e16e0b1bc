#pragma once

#include <string>

#include "platform/system_proxy.h"

// How the system's own proxy choice (platform/system_proxy.h) applies to one
// request: the proxy URL text for an http or https request, and whether
// the host is on the bypass list.

// The entry of servers for the scheme ("http=..." or "https=..."), else the
// entry without a scheme; empty when servers names none for it.
std::string systemProxyServer(const std::string& servers, bool secure);

// The bypass list's patterns are separated by ';' (or blanks or commas) and
// match the host without regard to letter case, '*' standing for any
// characters; "<local>" matches a name without a dot.
bool systemProxyBypasses(const std::string& bypass, const std::string& host);
