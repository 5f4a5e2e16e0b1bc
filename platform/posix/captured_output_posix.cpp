/*
 * Runs a program to its end and returns what it wrote to standard output, cut at a byte limit.
 * runAndCapture opens a pipe, describes the child's three standard streams, spawns the child,
 * drops its own write end, reads to end of file and only then collects the exit status. Reading
 * comes before waiting because a child that fills the pipe blocks until somebody empties it, and a
 * parent already in waitpid would never do so.
 */
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "platform/captured_output.h"

extern char** environ;

namespace platform {

namespace {

class Pipe {
  public:
    // O_CLOEXEC keeps both ends out of the started program. The copy that dup2 puts on descriptor
    // 1 lacks that flag, so the child's standard output stays open.
    Pipe() { valid_ = ::pipe2(ends_, O_CLOEXEC) == 0; }
    ~Pipe() {
        closeWriteEnd();
        if (valid_) {
            ::close(ends_[0]);
        }
    }
    Pipe(const Pipe&) = delete;
    Pipe& operator=(const Pipe&) = delete;

    bool valid() const { return valid_; }
    int readEnd() const { return ends_[0]; }
    int writeEnd() const { return ends_[1]; }
    void closeWriteEnd() {
        if (valid_ && ends_[1] >= 0) {
            ::close(ends_[1]);
            // Marks the end as closed, so that the destructor does not close the same number again
            // after it may have gone to another file.
            ends_[1] = -1;
        }
    }

  private:
    int ends_[2] = {-1, -1};
    bool valid_ = false;
};

// Input from /dev/null, output into the pipe, errors nowhere.
class CapturingStreams {
  public:
    explicit CapturingStreams(const Pipe& pipe) {
        valid_ = ::posix_spawn_file_actions_init(&actions_) == 0;
        valid_ = valid_ &&
                 ::posix_spawn_file_actions_addopen(&actions_, 0, "/dev/null", O_RDONLY, 0) == 0 &&
                 ::posix_spawn_file_actions_adddup2(&actions_, pipe.writeEnd(), 1) == 0 &&
                 ::posix_spawn_file_actions_addopen(&actions_, 2, "/dev/null", O_WRONLY, 0) == 0;
    }
    ~CapturingStreams() { ::posix_spawn_file_actions_destroy(&actions_); }
    CapturingStreams(const CapturingStreams&) = delete;
    CapturingStreams& operator=(const CapturingStreams&) = delete;

    bool valid() const { return valid_; }
    const posix_spawn_file_actions_t* get() const { return &actions_; }

  private:
    posix_spawn_file_actions_t actions_{};
    bool valid_ = false;
};

void readAll(int descriptor, size_t maxBytes, CapturedRun& run) {
    char block[16 * 1024];
    for (;;) {
        ssize_t got = ::read(descriptor, block, sizeof block);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            return;
        }
        // Cannot wrap below zero, because kept is at most room. With maxBytes 10 and 8 bytes held,
        // a read of 5 keeps 2 and sets overflowed. Reading goes on past the limit, with the rest
        // dropped, so that the child can still finish.
        const size_t room = maxBytes - run.output.size();
        const size_t kept = static_cast<size_t>(got) < room ? static_cast<size_t>(got) : room;
        run.output.append(block, kept);
        run.overflowed = run.overflowed || kept < static_cast<size_t>(got);
    }
}

}  // namespace

CapturedRun runAndCapture(const std::vector<std::string>& arguments, size_t maxBytes) {
    CapturedRun run;
    Pipe pipe;
    if (!pipe.valid() || arguments.empty()) {
        run.outcome.startError = pipe.valid() ? EINVAL : errno;
        return run;
    }
    CapturingStreams streams(pipe);
    if (!streams.valid()) {
        run.outcome.startError = ENOMEM;
        return run;
    }
    std::vector<char*> argv;
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    pid_t child = 0;
    int error = ::posix_spawn(&child, argv[0], streams.get(), nullptr, argv.data(), environ);
    // While this process holds a write end, read never reports end of file and readAll would wait
    // forever.
    pipe.closeWriteEnd();
    if (error != 0) {
        run.outcome.startError = error;
        return run;
    }
    run.outcome.started = true;
    readAll(pipe.readEnd(), maxBytes, run);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) {
            return run;
        }
    }
    // A child ended by a signal does not get here: it counts as started but not as exited.
    if (WIFEXITED(status)) {
        run.outcome.exited = true;
        run.outcome.exitStatus = WEXITSTATUS(status);
    }
    return run;
}

}  // namespace platform
