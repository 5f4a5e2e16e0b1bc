#include <windows.h>

#include <memory>

#include "platform/process.h"
#include "platform/win32/command_line_quoting.h"

namespace platform {

namespace {

struct HandleClose {
    void operator()(HANDLE handle) const {
        if (handle && handle != INVALID_HANDLE_VALUE) {
            ::CloseHandle(handle);
        }
    }
};
using Handle = std::unique_ptr<void, HandleClose>;

// The started program's handles; an empty process handle when not started.
struct Started {
    Handle process;
    Handle thread;
    DWORD error = 0;
};

Started create(const std::vector<std::string>& arguments, DWORD flags, STARTUPINFOA& startup,
               bool inheritHandles) {
    Started started;
    if (arguments.empty()) {
        started.error = ERROR_INVALID_PARAMETER;
        return started;
    }
    std::string commandLine = win32::joinCommandLine(arguments);
    PROCESS_INFORMATION info{};
    if (!::CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, inheritHandles, flags,
                          nullptr, nullptr, &startup, &info)) {
        started.error = ::GetLastError();
        return started;
    }
    started.process.reset(info.hProcess);
    started.thread.reset(info.hThread);
    return started;
}

Handle openNul(DWORD access) {
    SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
    return Handle(::CreateFileA("NUL", access, FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable,
                                OPEN_EXISTING, 0, nullptr));
}

}  // namespace

// The helper's input and output are the NUL device; only those two handles
// are inherited, whatever else this process has open.
ProcessOutcome runAndWait(const std::vector<std::string>& arguments) {
    ProcessOutcome outcome;
    Handle input = openNul(GENERIC_READ);
    Handle output = openNul(GENERIC_WRITE);
    HANDLE inherited[] = {input.get(), output.get()};

    SIZE_T attributeBytes = 0;
    ::InitializeProcThreadAttributeList(nullptr, 1, 0, &attributeBytes);
    std::vector<char> attributeBuffer(attributeBytes);
    auto* attributes = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(attributeBuffer.data());
    if (!::InitializeProcThreadAttributeList(attributes, 1, 0, &attributeBytes)) {
        outcome.startError = static_cast<int>(::GetLastError());
        return outcome;
    }
    std::unique_ptr<_PROC_THREAD_ATTRIBUTE_LIST, decltype(&::DeleteProcThreadAttributeList)>
        attributeOwner(attributes, &::DeleteProcThreadAttributeList);
    ::UpdateProcThreadAttribute(attributes, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherited,
                                sizeof inherited, nullptr, nullptr);

    STARTUPINFOEXA startup{};
    startup.StartupInfo.cb = sizeof startup;
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    startup.StartupInfo.hStdInput = input.get();
    startup.StartupInfo.hStdOutput = output.get();
    startup.StartupInfo.hStdError = output.get();
    startup.lpAttributeList = attributes;
    Started started = create(arguments, CREATE_NO_WINDOW | EXTENDED_STARTUPINFO_PRESENT,
                             startup.StartupInfo, true);
    if (!started.process) {
        outcome.startError = static_cast<int>(started.error);
        return outcome;
    }
    outcome.started = true;
    DWORD status = 0;
    if (::WaitForSingleObject(started.process.get(), INFINITE) == WAIT_OBJECT_0 &&
        ::GetExitCodeProcess(started.process.get(), &status)) {
        outcome.exited = true;
        outcome.exitStatus = static_cast<int>(status);
    }
    return outcome;
}

// A game client gets a console of its own, shown normally; a hidden start
// (the updater's replacement script) runs at idle priority behind a hidden
// console window. Nothing is inherited and nothing waits.
bool startDetached(const std::vector<std::string>& arguments, StartMode mode) {
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    DWORD flags = CREATE_NEW_CONSOLE;
    if (mode == StartMode::kHidden) {
        startup.wShowWindow = SW_HIDE;
        flags |= IDLE_PRIORITY_CLASS;
    } else {
        startup.wShowWindow = SW_SHOWNORMAL;
    }
    return create(arguments, flags, startup, false).process != nullptr;
}

}  // namespace platform
