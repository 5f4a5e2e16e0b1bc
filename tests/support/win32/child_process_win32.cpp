/*
 * Runs a child process on Windows and collects what it prints. The constructor starts it with both
 * output streams on pipes, pump() moves available bytes into out_ and err_, and exited() and
 * terminate() settle the exit code in status_. A pipe descriptor of -1 means that stream has
 * ended, and a pid_ that is not positive means no process was started.
 */
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "platform/win32/command_line_quoting.h"
#include "platform/win32/wide_text.h"
#include "tests/support/child_process.h"

// Windows pipes cannot be polled: pump peeks at both and naps briefly while
// neither has bytes. The process handle lives in pid_, the pipes' read ends
// as C runtime descriptors.
namespace {

using Clock = std::chrono::steady_clock;

HANDLE processOf(pid_t pid) {
    return reinterpret_cast<HANDLE>(static_cast<intptr_t>(pid));
}

void closeFd(int& fd) {
    if (fd >= 0) {
        ::_close(fd);
        fd = -1;
    }
}

// A pipe whose write end the child inherits; the read end stays ours.
bool makePipe(HANDLE& read, HANDLE& write) {
    // Both ends start out inheritable; the read end loses that below, so the child does not
    // receive it.
    SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
    if (!::CreatePipe(&read, &write, &inheritable, 0)) {
        return false;
    }
    ::SetHandleInformation(read, HANDLE_FLAG_INHERIT, 0);
    return true;
}

}  // namespace

ChildProcess::ChildProcess(const std::vector<std::string>& command) {
    HANDLE outRead = nullptr;
    HANDLE outWrite = nullptr;
    HANDLE errRead = nullptr;
    HANDLE errWrite = nullptr;
    if (command.empty() || !makePipe(outRead, outWrite)) {
        return;
    }
    if (!makePipe(errRead, errWrite)) {
        ::CloseHandle(outRead);
        ::CloseHandle(outWrite);
        return;
    }
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = INVALID_HANDLE_VALUE;
    startup.hStdOutput = outWrite;
    startup.hStdError = errWrite;
    // CreateProcessW may modify the command line in place, so it needs a writable buffer.
    std::wstring commandLine = platform::win32::widen(platform::win32::joinCommandLine(command));
    PROCESS_INFORMATION info{};
    if (::CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW,
                         nullptr, nullptr, &startup, &info)) {
        ::CloseHandle(info.hThread);
        // The process handle stays open for waiting and for the exit code; the destructor closes
        // it.
        pid_ = static_cast<pid_t>(reinterpret_cast<intptr_t>(info.hProcess));
    }
    ::CloseHandle(outWrite);
    ::CloseHandle(errWrite);
    // Our copies of the write ends had to be closed first, or the pipes would never report their
    // end. The descriptors take over the read handles, so closing a descriptor closes its handle
    // too. If the process did not start, pump() simply finds both streams ended.
    outPipe_ = ::_open_osfhandle(reinterpret_cast<intptr_t>(outRead), _O_RDONLY | _O_BINARY);
    errPipe_ = ::_open_osfhandle(reinterpret_cast<intptr_t>(errRead), _O_RDONLY | _O_BINARY);
}

ChildProcess::~ChildProcess() {
    // Has to come before the process handle is closed, since it waits on that handle.
    terminate();
    closeFd(outPipe_);
    closeFd(errPipe_);
    if (pid_ > 0) {
        ::CloseHandle(processOf(pid_));
    }
}

// Returns after the first pass that read something or closed a pipe, so a caller wanting more
// calls again. Even a timeout of 0 makes one full pass over both pipes.
void ChildProcess::pump(int timeoutMs) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    int* pipes[2] = {&outPipe_, &errPipe_};
    std::string* sinks[2] = {&out_, &err_};
    for (;;) {
        bool progressed = false;
        for (int i = 0; i < 2; ++i) {
            if (*pipes[i] < 0) {
                continue;
            }
            HANDLE pipe = reinterpret_cast<HANDLE>(::_get_osfhandle(*pipes[i]));
            DWORD available = 0;
            // Peeking fails once the write end is closed and the pipe is drained, which is the
            // normal end of the stream.
            if (!::PeekNamedPipe(pipe, nullptr, 0, nullptr, &available, nullptr)) {
                closeFd(*pipes[i]);
                progressed = true;
                continue;
            }
            if (available == 0) {
                continue;
            }
            char buffer[65536];
            DWORD got = 0;
            // Asking for no more than is available keeps ReadFile from blocking. With 100000 bytes
            // waiting, this pass takes 65536 and leaves 34464 for the next call.
            if (::ReadFile(pipe, buffer, std::min<DWORD>(available, sizeof buffer), &got,
                           nullptr) &&
                got > 0) {
                sinks[i]->append(buffer, got);
            } else {
                closeFd(*pipes[i]);
            }
            progressed = true;
        }
        if (progressed || (outPipe_ < 0 && errPipe_ < 0) || Clock::now() >= deadline) {
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

// Windows programs end their lines with "\r\n".
void ChildProcess::trimLineEnd(std::string& line) {
    if (!line.empty() && line.back() == '\r') {
        line.pop_back();
    }
}

void ChildProcess::reap(int status) {
    status_ = status;
}

bool ChildProcess::exited() {
    // A zero timeout only polls. Once status_ is set the process is not asked again, so the first
    // recorded code stays.
    if (!status_ && pid_ > 0 && ::WaitForSingleObject(processOf(pid_), 0) == WAIT_OBJECT_0) {
        DWORD code = 0;
        ::GetExitCodeProcess(processOf(pid_), &code);
        reap(static_cast<int>(code));
    }
    return status_.has_value();
}

int ChildProcess::terminate() {
    if (pid_ <= 0) {
        return -1;
    }
    // A child that already ended keeps its own exit code; otherwise it gets 143, the shell
    // convention for SIGTERM. TerminateProcess does not wait for the end, hence the wait of up to
    // 5 seconds before exited() records the code.
    if (!exited()) {
        ::TerminateProcess(processOf(pid_), 128 + 15);
        ::WaitForSingleObject(processOf(pid_), 5000);
        exited();
    }
    // Gives -1 if the process has still not ended after the wait.
    return status_.value_or(-1);
}
