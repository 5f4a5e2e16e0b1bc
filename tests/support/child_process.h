#pragma once

#include <sys/types.h>
#include <optional>
#include <string>
#include <vector>

// A program started by a test, with its standard output and error read
// through pipes. The destructor terminates a child that is still running,
// so a failing test never leaves a server behind.
class ChildProcess {
  public:
    // command[0] is the program's path, the rest its arguments.
    explicit ChildProcess(const std::vector<std::string>& command);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool started() const { return pid_ > 0; }
    bool exited();
    enum class Stream { kOutput, kError };
    // The next line of the stream without its '\n'; nothing when none is
    // complete within the time-out or the stream has ended.
    std::optional<std::string> readLine(int timeoutMs, Stream stream = Stream::kOutput);
    // The exit status (128 + signal number for a signal), or nothing when
    // the child is still running after the time-out.
    std::optional<int> wait(int timeoutMs);
    // SIGTERM, then SIGKILL when it does not go within a few seconds.
    int terminate();
    // SIGKILL at once, as a crash or a pulled plug ends a program: nothing
    // of it runs after. The exit status, as wait() gives it.
    int kill();

    // Everything read so far (all of it once wait() has returned a status).
    const std::string& output() const { return out_; }
    const std::string& errors() const { return err_; }

  private:
    // The system's own part (child_process_posix.cpp, win32/): reads what the
    // pipes hold, waiting up to timeoutMs for the first byte.
    void pump(int timeoutMs);
    void reap(int status);
    // Takes off what the system ends a line with besides the '\n'.
    static void trimLineEnd(std::string& line);

    pid_t pid_ = -1;
    int outPipe_ = -1;
    int errPipe_ = -1;
    std::optional<int> status_;
    std::string out_;
    std::string err_;
    size_t lineStart_[2] = {0, 0};
};
