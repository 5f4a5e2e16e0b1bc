/*
 * Runs an Xvfb child process and points DISPLAY at it while the object lives. The constructor
 * forks, the child sends its display number through a pipe, and the parent touches the environment
 * only after that line has arrived. A non-empty name_ marks a successful start; a pid_ above 0
 * marks a child that the destructor still has to end and reap.
 */
#include "tests/support/xvfb_display.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

namespace {

// The server writes its display number and a line end once it accepts
// clients; the time-out covers a slow start on a loaded machine.
std::string readDisplayNumber(int fd) {
    std::string text;
    pollfd readable{fd, POLLIN, 0};
    // The number may come in pieces, so reading goes on until the line end; the 10 seconds count
    // for each wait, not for the whole loop.
    while (text.find('\n') == std::string::npos && ::poll(&readable, 1, 10000) > 0) {
        char buffer[32];
        ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got <= 0) {
            break;
        }
        text.append(buffer, static_cast<size_t>(got));
    }
    size_t end = text.find('\n');
    // Text without a line end may be cut short ("9" of "99"), so it counts as no number at all.
    return end == std::string::npos || end == 0 ? std::string() : text.substr(0, end);
}

}  // namespace

XvfbDisplay::XvfbDisplay() {
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
        return;
    }
    constexpr int kChildFd = 3;
    const std::string screen = std::to_string(kWidth) + "x" + std::to_string(kHeight) + "x24";
    std::vector<std::string> args = {
        "Xvfb", "-displayfd", std::to_string(kChildFd), "-screen", "0", screen, "-nolisten", "tcp",
        "-br",  "-noreset"};
    // Built before the fork, so that the child has no memory to allocate before exec. The pointers
    // lead into args, which must not change from here on.
    std::vector<char*> argv;
    for (std::string& arg : args) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);
    pid_ = ::fork();
    if (pid_ == 0) {
        // The server goes with the test process, even when a test crashes.
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        ::dup2(pipeFds[1], kChildFd);
        int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        ::dup2(null, 2);
        ::execvp(argv[0], argv.data());
        ::_exit(errno == ENOENT ? 127 : 126);
    }
    ::close(pipeFds[1]);
    // The parent's write end is closed by now, so a server that dies early gives end of file at
    // once instead of using up the time-out.
    const std::string number = pid_ > 0 ? readDisplayNumber(pipeFds[0]) : std::string();
    ::close(pipeFds[0]);
    if (number.empty()) {
        int status = 0;
        // Only exit code 127, the child's own sign for a program not found, clears installed_. A
        // child that is still running keeps its pid_ for the destructor.
        if (pid_ > 0 && ::waitpid(pid_, &status, WNOHANG) == pid_) {
            installed_ = !(WIFEXITED(status) && WEXITSTATUS(status) == 127);
            pid_ = -1;
        }
        return;
    }
    name_ = ":" + number;
    // Copied before setenv, which may invalidate the pointer from getenv.
    if (const char* old = std::getenv("DISPLAY")) {
        hadDisplay_ = true;
        oldDisplay_ = old;
    }
    ::setenv("DISPLAY", name_.c_str(), 1);
}

XvfbDisplay::~XvfbDisplay() {
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        int status = 0;
        while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
    }
    // hadDisplay_ is set only after a successful start, so a failed one leaves DISPLAY as it was.
    if (hadDisplay_) {
        ::setenv("DISPLAY", oldDisplay_.c_str(), 1);
    } else if (ok()) {
        ::unsetenv("DISPLAY");
    }
}

XvfbDisplay& sharedXvfbDisplay() {
    static XvfbDisplay display;
    return display;
}
