/*
 * Plays prepared scripts to TCP clients on the loopback interface and records what each connection
 * sent. The acceptor thread gives every connection an index and a thread of its own, whose Session
 * runs the script for that index step by step until one returns false. mutex_ guards the received
 * bytes and the list of open sockets, while changed_ announces new connections and the stop. The
 * destructor raises stopping_, shuts the sockets down and joins the acceptor before the sessions.
 */
#include "tests/support/scripted_server.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <random>

#include "base/text.h"

namespace {

constexpr uint32_t kLoopback = 0x7F000001;
// How long a blocked wait goes before it looks at the stop flag again; the
// stop also shuts every socket down, so this is only a fallback.
constexpr int32_t kStopCheckMs = 10;
constexpr int32_t kLargestPiece = 512;

// Where the request that starts at from ends, or npos while it is incomplete.
size_t requestEnd(const std::string& bytes, size_t from) {
    // Starting at from skips requests taken earlier; bytes after the returned end belong to the
    // next request.
    size_t blank = bytes.find("\r\n\r\n", from);
    if (blank == std::string::npos) {
        return std::string::npos;
    }
    size_t bodyStart = blank + 4;
    std::string head = bytes.substr(from, bodyStart - from);
    // Header names may come in any case; only this copy is lowered.
    toLowerInPlace(head);
    // The leading line break ties the match to the start of a line, so "x-content-length:" does
    // not match.
    size_t field = head.find("\r\ncontent-length:");
    size_t bodyLength = 0;
    if (field != std::string::npos) {
        // 17 is the length of the text searched for; strtoul skips the space after the colon.
        bodyLength = std::strtoul(head.c_str() + field + 17, nullptr, 10);
    }
    // With the body starting at 44 and a length of 5, 48 bytes are incomplete and 49 give 49.
    // Subtracting avoids the overflow that adding a huge length could cause.
    return bytes.size() - bodyStart >= bodyLength ? bodyStart + bodyLength : std::string::npos;
}

}  // namespace

ServerScript ServerScript::reply(std::string bytes) {
    ServerScript script;
    script.readRequest().send(std::move(bytes));
    return script;
}

// The builder methods only queue steps, and return the script so that calls can be chained.
ServerScript& ServerScript::readRequest() {
    steps_.push_back({Action::kReadRequest, {}, 0});
    return *this;
}

ServerScript& ServerScript::send(std::string bytes) {
    steps_.push_back({Action::kSend, std::move(bytes), 0});
    return *this;
}

ServerScript& ServerScript::sendInPieces(std::string bytes, uint32_t seed) {
    // The seed travels in the step's signed number; run casts it back to the same unsigned value.
    steps_.push_back({Action::kSendInPieces, std::move(bytes), static_cast<int32_t>(seed)});
    return *this;
}

ServerScript& ServerScript::trickle(std::string bytes, int32_t delayMs) {
    steps_.push_back({Action::kTrickle, std::move(bytes), delayMs});
    return *this;
}

ServerScript& ServerScript::pause(int32_t ms) {
    steps_.push_back({Action::kPause, {}, ms});
    return *this;
}

ServerScript& ServerScript::holdOpen() {
    steps_.push_back({Action::kHoldOpen, {}, 0});
    return *this;
}

// Plays one script on one accepted connection. Every wait is cut into short
// slices so a stopping server is never kept waiting.
class ScriptedServer::Session {
  public:
    Session(ScriptedServer& server, size_t index, platform::SocketHandle socket)
        : server_(server), index_(index), socket_(socket) {
        // Non-blocking, so a send or receive that turns out not to be ready returns to the loop
        // that checks for the stop.
        platform::setNonBlocking(socket_, true);
        // Small pieces should leave as they are written, not be gathered into larger packets.
        platform::setSocketOption(socket_, platform::SocketOption::kNoDelay, 1);
    }
    ~Session() {
        // Forgotten before it is closed: afterwards the system may reuse the handle, and the
        // server's destructor would shut down an unrelated socket.
        server_.forget(socket_);
        platform::closeSocket(socket_);
    }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    void play(const ServerScript& script) {
        for (const ServerScript::Step& step : script.steps_) {
            // A failed step ends the script at once, without the orderly finish below.
            if (!run(step)) {
                return;
            }
        }
        // The client sees the end of the reply, and its remaining bytes are read until it closes.
        // Closing with unread data could make TCP reset the connection and lose the tail of the
        // reply.
        platform::shutdownSending(socket_);
        while (receiveSome()) {
        }
    }

  private:
    bool run(const ServerScript::Step& step) {
        switch (step.action) {
            case ServerScript::Action::kReadRequest:
                return readRequest();
            case ServerScript::Action::kSend:
                return sendAll(step.bytes.data(), step.bytes.size());
            case ServerScript::Action::kSendInPieces:
                return sendInPieces(step.bytes, static_cast<uint32_t>(step.number));
            case ServerScript::Action::kTrickle:
                return trickle(step.bytes, step.number);
            case ServerScript::Action::kPause:
                return server_.sleepUnlessStopping(step.number);
            case ServerScript::Action::kHoldOpen:
                // Keeps recording until the client closes or the server stops. The result is
                // false, so steps after this one do not run.
                while (receiveSome()) {
                }
                return false;
        }
        return false;
    }

    // Looks at bytes already recorded before receiving more. If two requests of 60 bytes arrive
    // together, the first step moves consumed_ to 60 and the second to 120 without touching the
    // socket.
    bool readRequest() {
        for (;;) {
            {
                // The lock must end before receiveSome, whose call to record takes the same mutex.
                std::lock_guard<std::mutex> lock(server_.mutex_);
                size_t end = requestEnd(server_.received_[index_], consumed_);
                if (end != std::string::npos) {
                    consumed_ = end;
                    return true;
                }
            }
            if (!receiveSome()) {
                return false;
            }
        }
    }

    // False when the client closed, the socket failed or the server stops.
    bool receiveSome() {
        while (!server_.stopping_) {
            if (!platform::waitReadable(socket_, kStopCheckMs)) {
                continue;
            }
            char buffer[4096];
            int32_t got = platform::receive(socket_, buffer, sizeof buffer);
            if (got > 0) {
                server_.record(index_, buffer, got);
                return true;
            }
            // 0 means the client closed. A would-block error after the wait is no failure, so the
            // loop waits again.
            if (got == 0 || !platform::isWouldBlock(platform::lastSocketError())) {
                return false;
            }
        }
        return false;
    }

    // False when the socket fails or the server stops, perhaps after part of the bytes went out.
    bool sendAll(const char* bytes, size_t size) {
        size_t sent = 0;
        while (sent < size) {
            if (server_.stopping_) {
                return false;
            }
            if (!platform::waitWritable(socket_, kStopCheckMs)) {
                continue;
            }
            int32_t n =
                platform::sendBytes(socket_, bytes + sent, static_cast<int32_t>(size - sent));
            if (n < 0 && !platform::isWouldBlock(platform::lastSocketError())) {
                return false;
            }
            // A would-block result counts as nothing sent and is tried again.
            sent += n > 0 ? static_cast<size_t>(n) : 0;
        }
        return true;
    }

    bool sendInPieces(const std::string& bytes, uint32_t seed) {
        // A fixed seed repeats the same cuts from run to run, so a failure that depends on them
        // can be reproduced.
        std::mt19937 random(seed);
        std::uniform_int_distribution<size_t> pieceSize(1, kLargestPiece);
        for (size_t at = 0; at < bytes.size();) {
            // The last piece is cut to what is left: for 700 bytes, draws of 500 and 400 give
            // pieces of 500 and 200.
            size_t piece = std::min(pieceSize(random), bytes.size() - at);
            // The short pause makes it likely that the client reads the pieces separately.
            if (!sendAll(bytes.data() + at, piece) || !server_.sleepUnlessStopping(1)) {
                return false;
            }
            at += piece;
        }
        return true;
    }

    bool trickle(const std::string& bytes, int32_t delayMs) {
        for (char byte : bytes) {
            // The delay follows every byte, the last included: 20 bytes at 50 ms take about a
            // second.
            if (!sendAll(&byte, 1) || !server_.sleepUnlessStopping(delayMs)) {
                return false;
            }
        }
        return true;
    }

    ScriptedServer& server_;
    size_t index_;
    platform::SocketHandle socket_;
    size_t consumed_ = 0;  // received bytes that earlier readRequest steps took
};

ScriptedServer::ScriptedServer(std::vector<ServerScript> scripts, Loopback where)
    : scripts_(std::move(scripts)), where_(where) {
    listener_ =
        platform::openTcpListener(where == Loopback::kIpv6 ? *platform::parseIpv6("::1")
                                                           : platform::toIpEndpoint({kLoopback, 0}),
                                  16);
    // A client that gives up between the wait and the accept must not block it.
    platform::setNonBlocking(listener_, true);
    if (auto local = platform::localPort(listener_)) {
        port_ = *local;
    }
    // Started last, because the thread uses the listener set up above.
    acceptor_ = std::thread([this] { acceptConnections(); });
}

ScriptedServer::~ScriptedServer() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Set under the mutex, so a sleeping session cannot test the flag, miss the notification
        // and sleep on.
        stopping_ = true;
        platform::shutdownSocket(listener_);
        for (platform::SocketHandle socket : openSockets_) {
            // Only a shutdown: each session closes its own socket. The lock keeps them from doing
            // so during this loop, because they must call forget first.
            platform::shutdownSocket(socket);
        }
    }
    changed_.notify_all();
    acceptor_.join();
    // The acceptor is gone, so the list no longer grows.
    for (std::thread& session : sessions_) {
        // Joined without holding the mutex, which each ending session needs for forget.
        session.join();
    }
    platform::closeSocket(listener_);
}

void ScriptedServer::acceptConnections() {
    while (!stopping_) {
        if (!platform::waitReadable(listener_, kStopCheckMs)) {
            continue;
        }
        platform::SocketHandle socket = platform::acceptConnection(listener_);
        if (socket == platform::kNoSocket) {
            continue;
        }
        // The connection's entry, socket and thread are added under one lock, so the new session
        // cannot record or forget before they are in place. A connection accepted just as the
        // server stops still gets a session, which ends when it sees the flag.
        std::lock_guard<std::mutex> lock(mutex_);
        size_t index = received_.size();
        received_.emplace_back();
        openSockets_.push_back(socket);
        sessions_.emplace_back([this, index, socket] { serve(index, socket); });
        changed_.notify_all();
    }
}

void ScriptedServer::serve(size_t index, platform::SocketHandle socket) {
    Session session(*this, index, socket);
    // Without a script the session is destroyed at once, which closes the connection.
    if (const ServerScript* script = scriptFor(index)) {
        session.play(*script);
    }
}

const ServerScript* ScriptedServer::scriptFor(size_t index) const {
    if (scripts_.empty()) {
        return nullptr;
    }
    // The last script serves all further connections: with two scripts, indexes 1, 2 and 7 all get
    // the second.
    return &scripts_[std::min(index, scripts_.size() - 1)];
}

void ScriptedServer::record(size_t index, const char* bytes, int32_t count) {
    std::lock_guard<std::mutex> lock(mutex_);
    received_[index].append(bytes, static_cast<size_t>(count));
}

void ScriptedServer::forget(platform::SocketHandle socket) {
    std::lock_guard<std::mutex> lock(mutex_);
    // The socket must be in the list; acceptConnections put it there before this session could
    // run.
    openSockets_.erase(std::find(openSockets_.begin(), openSockets_.end(), socket));
}

// False as soon as the server stops, even in the middle of a long pause. Callers must not hold the
// mutex, which is taken here.
bool ScriptedServer::sleepUnlessStopping(int32_t ms) const {
    std::unique_lock<std::mutex> lock(mutex_);
    return !changed_.wait_for(lock, std::chrono::milliseconds(ms),
                              [this] { return stopping_.load(); });
}

std::string ScriptedServer::hostPort() const {
    return (where_ == Loopback::kIpv6 ? "[::1]:" : "127.0.0.1:") + std::to_string(port_);
}

std::string ScriptedServer::url(const std::string& path) const {
    return "http://" + hostPort() + path;
}

int ScriptedServer::connectionCount() const {
    std::lock_guard<std::mutex> lock(mutex_);
    // Counts ended connections too, since their received bytes are kept.
    return static_cast<int>(received_.size());
}

std::string ScriptedServer::received(size_t connection) const {
    std::lock_guard<std::mutex> lock(mutex_);
    // A copy, as the session may still be appending; an index not yet connected gives an empty
    // string.
    return connection < received_.size() ? received_[connection] : std::string();
}

bool ScriptedServer::waitForConnections(int count, int32_t timeoutMs) const {
    std::unique_lock<std::mutex> lock(mutex_);
    // Checked before waiting, so connections made earlier count.
    return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                             [&] { return static_cast<int>(received_.size()) >= count; });
}

uint16_t ScriptedServer::closedPort() {
    platform::SocketHandle listener = platform::openTcpListener({kLoopback, 0}, 1);
    // The port is read while the socket is open. Once closed, nothing listens there unless another
    // program takes the port.
    auto local = platform::localEndpoint(listener);
    platform::closeSocket(listener);
    return local ? local->port : 0;
}

std::string httpOk(const std::string& body) {
    return "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

std::string httpChunked(const std::vector<std::string>& chunks) {
    std::string reply = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
    for (const std::string& chunk : chunks) {
        // Sizes are in hexadecimal: 26 bytes are announced as "1a". Chunks must not be empty,
        // since a size of 0 ends the body.
        reply += formatString("%zx\r\n", chunk.size()) + chunk + "\r\n";
    }
    return reply + "0\r\n\r\n";
}

std::string httpRedirect(const std::string& location, int code) {
    return "HTTP/1.1 " + std::to_string(code) + " Redirect\r\nLocation: " + location +
           "\r\nContent-Length: 0\r\n\r\n";
}

std::string httpPartial(const std::string& part, uint64_t start, uint64_t total) {
    // The range's last position is inclusive: 50 bytes from 100 give "100-149". The part must
    // therefore hold at least one byte.
    return "HTTP/1.1 206 Partial Content\r\nContent-Range: bytes " + std::to_string(start) + "-" +
           std::to_string(start + part.size() - 1) + "/" + std::to_string(total) +
           "\r\nContent-Length: " + std::to_string(part.size()) + "\r\n\r\n" + part;
}

std::string httpStatus(int code, const std::string& reason) {
    // The explicit zero length lets the client finish the response without waiting for the
    // connection to close.
    return "HTTP/1.1 " + std::to_string(code) + " " + reason + "\r\nContent-Length: 0\r\n\r\n";
}
