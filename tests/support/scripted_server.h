#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/socket.h"

// What the fake server does on one connection, step by step. When the steps
// run out it ends its side of the connection (the client reads an orderly
// close) and goes on recording what the client sends until the client
// closes. "Close after N bytes" is send(reply.substr(0, n)).
class ServerScript {
  public:
    // The usual exchange: read one request, then send the reply.
    static ServerScript reply(std::string bytes);

    // Waits for one whole request: its head up to the blank line, then as
    // many body bytes as its Content-Length announces.
    ServerScript& readRequest();
    ServerScript& send(std::string bytes);
    // Sends in pieces of random sizes with a short pause after each, so the
    // client's reads end at arbitrary points; the seed makes it repeatable.
    ServerScript& sendInPieces(std::string bytes, uint32_t seed);
    // One byte, then the delay, for every byte.
    ServerScript& trickle(std::string bytes, int32_t delayMs);
    ServerScript& pause(int32_t ms);
    // Sends nothing more and keeps the connection open until the client
    // closes it or the server stops.
    ServerScript& holdOpen();

  private:
    friend class ScriptedServer;
    enum class Action { kReadRequest, kSend, kSendInPieces, kTrickle, kPause, kHoldOpen };
    struct Step {
        Action action;
        std::string bytes;
        int32_t number = 0;  // delay, pause or seed
    };
    std::vector<Step> steps_;
};

// Where a ScriptedServer listens.
enum class Loopback { kIpv4, kIpv6 };

// A fake peer on 127.0.0.1 or ::1 (a free port) for every network test: connection
// i plays scripts[i], later connections replay the last script, and with no
// scripts at all every connection is closed at once. It records the bytes
// each connection received. Each connection runs on its own thread; the
// destructor ends them all promptly, held connections included.
class ScriptedServer {
  public:
    explicit ScriptedServer(std::vector<ServerScript> scripts, Loopback where = Loopback::kIpv4);
    ~ScriptedServer();
    ScriptedServer(const ScriptedServer&) = delete;
    ScriptedServer& operator=(const ScriptedServer&) = delete;

    uint16_t port() const { return port_; }
    // "127.0.0.1:<port>" or "[::1]:<port>"
    std::string hostPort() const;
    // "http://" and hostPort() followed by path.
    std::string url(const std::string& path) const;

    int connectionCount() const;
    // Everything connection i received so far; empty when there is none.
    std::string received(size_t connection) const;
    bool waitForConnections(int count, int32_t timeoutMs) const;

    // A port on 127.0.0.1 where nothing listens.
    static uint16_t closedPort();

  private:
    class Session;

    void acceptConnections();
    void serve(size_t index, platform::SocketHandle socket);
    const ServerScript* scriptFor(size_t index) const;
    void record(size_t index, const char* bytes, int32_t count);
    void forget(platform::SocketHandle socket);
    // False when the server stopped during the pause.
    bool sleepUnlessStopping(int32_t ms) const;

    std::vector<ServerScript> scripts_;
    platform::SocketHandle listener_ = platform::kNoSocket;
    uint16_t port_ = 0;
    Loopback where_;
    std::atomic<bool> stopping_{false};

    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::vector<std::string> received_;  // guarded by mutex_
    std::vector<std::thread> sessions_;  // guarded by mutex_
    // Shut down on stop to wake their sessions at once; guarded by mutex_.
    std::vector<platform::SocketHandle> openSockets_;
    std::thread acceptor_;
};

// Byte-exact HTTP/1.1 replies for the common cases.
std::string httpOk(const std::string& body);
std::string httpChunked(const std::vector<std::string>& chunks);
std::string httpRedirect(const std::string& location, int code = 302);
// 206 carrying part, which starts at byte start of a total-byte body.
std::string httpPartial(const std::string& part, uint64_t start, uint64_t total);
// A reply without a body.
std::string httpStatus(int code, const std::string& reason);
