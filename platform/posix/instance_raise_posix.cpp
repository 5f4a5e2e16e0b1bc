/*
 * Lets a second start of the program ask the running one to show its window, over a Unix socket.
 * The running instance calls listenForRaise and keeps the returned object, whose thread answers
 * one connection at a time. The later one calls askRunningInstanceToRaise, sends a request line
 * and waits for a one-line answer. Both sides derive the socket's path from the same name, so they
 * meet only when the names agree.
 */
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <optional>
#include <thread>

#include "platform/instance_raise.h"
#include "platform/posix/private_runtime_folder.h"

namespace platform {

namespace {

constexpr char kRequest[] = "raise\n";
constexpr char kRaised[] = "raised\n";
constexpr char kNoWindow[] = "no window\n";
// How long the listener waits for a request's bytes.
constexpr int kRequestTimeoutMs = 1000;

// Beside the single-instance lock, where no other user can bind the name
// first and pose as the running instance; none when there is no such folder.
std::optional<std::string> socketPath(const std::string& name) {
    const std::optional<std::string> folder = privateRuntimeFolder();
    if (!folder) {
        return std::nullopt;
    }
    return *folder + "/" + name + ".raise";
}

// Fills address and tells whether it can be used; a missing path is refused here, so callers can
// pass on the result of socketPath unchecked.
bool socketAddress(const std::optional<std::string>& path, sockaddr_un& address) {
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    // A path as long as the field is refused too, leaving room for the terminating zero that
    // memset put there. A cut path would name a different socket.
    if (!path || path->size() >= sizeof address.sun_path) {
        return false;
    }
    std::memcpy(address.sun_path, path->c_str(), path->size());
    return true;
}

bool waitReadable(int descriptor, int timeoutMs) {
    pollfd readable{descriptor, POLLIN, 0};
    // A closed or failed connection also counts as readable, and the read that follows then
    // reports it.
    return ::poll(&readable, 1, timeoutMs) > 0;
}

// Reads one line of at most 31 bytes.
std::string readLine(int descriptor, int timeoutMs) {
    std::string text;
    char buffer[32];
    // A stream may deliver the line in pieces, so reading goes on until the newline. The timeout
    // applies to each wait, not to the whole line. A partial line is returned as it is and equals
    // none of the expected messages.
    while (text.find('\n') == std::string::npos && text.size() < sizeof buffer - 1 &&
           waitReadable(descriptor, timeoutMs)) {
        // The room left shrinks with what has arrived: after 10 bytes at most 21 more are read,
        // which keeps the total at 31.
        const ssize_t got = ::read(descriptor, buffer, sizeof buffer - 1 - text.size());
        if (got <= 0) {
            break;
        }
        text.append(buffer, static_cast<size_t>(got));
    }
    return text;
}

void writeAll(int descriptor, const char* text) {
    const size_t length = std::strlen(text);
    size_t written = 0;
    while (written < length) {
        // MSG_NOSIGNAL turns a peer that has hung up into an error return; without it SIGPIPE
        // would end the process. send may take only part of the text, hence the loop.
        const ssize_t count = ::send(descriptor, text + written, length - written, MSG_NOSIGNAL);
        if (count <= 0) {
            return;
        }
        written += static_cast<size_t>(count);
    }
}

// Owns the listening socket, its file and the thread that serves it. Destruction waits for a
// request in progress, including its callback, so the callback must not destroy this object.
class SocketRaiseListener : public RaiseListener {
  public:
    SocketRaiseListener(int listener, std::string path, std::function<bool()> raiseWindow)
        : listener_(listener), path_(std::move(path)), raiseWindow_(std::move(raiseWindow)) {
        // The pipe must exist before the thread starts, because serve polls its reading end from
        // the first round.
        if (::pipe(wake_) == 0) {
            thread_ = std::thread([this] { serve(); });
        }
    }

    ~SocketRaiseListener() override {
        if (thread_.joinable()) {
            // The thread sleeps in poll without a timeout, so a byte in the pipe is what wakes it.
            // Only after the join may the descriptors it uses be closed.
            const char stop = 0;
            (void)!::write(wake_[1], &stop, 1);
            thread_.join();
            ::close(wake_[0]);
            ::close(wake_[1]);
        }
        ::close(listener_);
        ::unlink(path_.c_str());
    }

  private:
    void serve() {
        for (;;) {
            pollfd ready[2] = {{listener_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
            // The pipe is checked before the socket, so a stop wins over connections that are
            // still waiting.
            if (::poll(ready, 2, -1) < 0 || ready[1].revents) {
                return;
            }
            const int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (connection < 0) {
                continue;
            }
            // The comparison includes the newline, so an unfinished or longer request gets no
            // answer. The callback runs on this thread, not on the one that called listenForRaise.
            if (readLine(connection, kRequestTimeoutMs) == kRequest) {
                writeAll(connection, raiseWindow_() ? kRaised : kNoWindow);
            }
            ::close(connection);
        }
    }

    const int listener_;
    const std::string path_;
    const std::function<bool()> raiseWindow_;
    int wake_[2] = {-1, -1};
    // Started in the constructor's body, when the members it reads have been set.
    std::thread thread_;
};

}  // namespace

// Null means that no socket could be set up. The caller must hold the instance lock, since the
// socket file of a listener still running would be removed here.
std::unique_ptr<RaiseListener> listenForRaise(const std::string& name,
                                              std::function<bool()> raiseWindow) {
    const std::optional<std::string> path = socketPath(name);
    sockaddr_un address;
    if (!socketAddress(path, address)) {
        return nullptr;
    }
    const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener < 0) {
        return nullptr;
    }
    // Whoever listened before has gone: the caller holds the instance lock.
    ::unlink(path->c_str());
    if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener, 4) != 0) {
        ::close(listener);
        return nullptr;
    }
    // From here on the object closes the socket and removes its file.
    return std::make_unique<SocketRaiseListener>(listener, *path, std::move(raiseWindow));
}

bool askRunningInstanceToRaise(const std::string& name, int32_t timeoutMs) {
    sockaddr_un address;
    if (!socketAddress(socketPath(name), address)) {
        return false;
    }
    const int connection = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (connection < 0) {
        return false;
    }
    bool raised = false;
    // A socket file left behind without a listener refuses the connection at once, so this does
    // not wait for the timeout.
    if (::connect(connection, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
        writeAll(connection, kRequest);
        // False covers a missing answer as well as an instance that reports no window.
        raised = readLine(connection, timeoutMs) == kRaised;
    }
    ::close(connection);
    return raised;
}

}  // namespace platform
