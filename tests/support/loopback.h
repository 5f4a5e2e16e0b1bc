#pragma once

#include <cstdint>

// A port on 127.0.0.1 that was free a moment ago (the system picked it for a
// socket bound to port 0, which is closed again); 0 on failure.
enum class Transport { kTcp, kUdp };
uint16_t freeLoopbackPort(Transport transport);

// Whether a TCP connection to 127.0.0.1:port is accepted.
bool acceptsConnections(uint16_t port);

class ChildProcess;
// Whether a server just started accepts connections on port within
// timeoutMs, while it keeps running.
bool startsAccepting(ChildProcess& server, uint16_t port, int timeoutMs);
