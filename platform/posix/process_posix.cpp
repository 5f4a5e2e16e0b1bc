#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>

#include <cerrno>

#include "platform/command_line.h"
#include "platform/process.h"

extern char** environ;

namespace platform {

namespace {

// Points the child's standard streams at /dev/null; owns the spawn actions.
class QuietStreams {
  public:
    QuietStreams() {
        valid_ = ::posix_spawn_file_actions_init(&actions_) == 0;
        valid_ = valid_ &&
                 ::posix_spawn_file_actions_addopen(&actions_, 0, "/dev/null", O_RDONLY, 0) == 0 &&
                 ::posix_spawn_file_actions_addopen(&actions_, 1, "/dev/null", O_WRONLY, 0) == 0 &&
                 ::posix_spawn_file_actions_adddup2(&actions_, 1, 2) == 0;
    }
    ~QuietStreams() { ::posix_spawn_file_actions_destroy(&actions_); }
    QuietStreams(const QuietStreams&) = delete;
    QuietStreams& operator=(const QuietStreams&) = delete;

    bool valid() const { return valid_; }
    const posix_spawn_file_actions_t* get() const { return &actions_; }

  private:
    posix_spawn_file_actions_t actions_{};
    bool valid_ = false;
};

// The system's error number; 0 once started.
int spawn(const std::vector<std::string>& arguments, const posix_spawn_file_actions_t* streams,
          pid_t& child) {
    if (arguments.empty()) {
        return EINVAL;
    }
    std::vector<char*> argv;
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    return ::posix_spawn(&child, argv[0], streams, nullptr, argv.data(), environ);
}

// How often a stoppable wait looks at the stop: well within the second a
// person waits for a closed window to go.
constexpr long kStopPollNs = 10 * 1000 * 1000;

// The child's wait status once it has ended; a raised stop kills it first.
// False when it cannot be waited for.
bool waitForChild(pid_t child, const StopFlag& stop, int& status, bool& stopped) {
    for (;;) {
        const bool polling = stop.canBeRaised() && !stopped;
        const pid_t ended = ::waitpid(child, &status, polling ? WNOHANG : 0);
        if (ended == child) {
            return true;
        }
        if (ended < 0) {
            if (errno != EINTR) {
                return false;
            }
        } else if (stop.raised()) {
            stopped = true;
            ::kill(child, SIGKILL);
        } else {
            const timespec pause{0, kStopPollNs};
            ::nanosleep(&pause, nullptr);
        }
    }
}

}  // namespace

ProcessOutcome runAndWait(const std::vector<std::string>& arguments) {
    return runAndWait(arguments, StopFlag());
}

ProcessOutcome runAndWait(const std::vector<std::string>& arguments, const StopFlag& stop) {
    ProcessOutcome outcome;
    QuietStreams streams;
    if (!streams.valid()) {
        outcome.startError = ENOMEM;
        return outcome;
    }
    pid_t child = 0;
    int error = spawn(arguments, streams.get(), child);
    if (error != 0) {
        outcome.startError = error;
        return outcome;
    }
    outcome.started = true;
    int status = 0;
    if (!waitForChild(child, stop, status, outcome.stopped)) {
        return outcome;
    }
    if (!outcome.stopped && WIFEXITED(status)) {
        outcome.exited = true;
        outcome.exitStatus = WEXITSTATUS(status);
    }
    return outcome;
}

// Nothing waits for the child: it is reaped when this process ends, which for
// our programs follows the start at once.
bool startDetached(const std::vector<std::string>& arguments, StartMode mode) {
    QuietStreams streams;
    if (mode == StartMode::kHidden && !streams.valid()) {
        return false;
    }
    pid_t child = 0;
    return spawn(arguments, mode == StartMode::kHidden ? streams.get() : nullptr, child) == 0;
}

// A stand-in first token, so that the first parameter follows the rules of
// arguments rather than those of a program's name.
bool startDetachedWithParameters(const std::string& program, const std::string& parameters,
                                 StartMode mode) {
    std::vector<std::string> arguments = splitCommandLine("_ " + parameters);
    arguments[0] = program;
    return startDetached(arguments, mode);
}

}  // namespace platform
