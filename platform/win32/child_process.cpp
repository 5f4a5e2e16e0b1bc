/*
 * Starts helper programs and waits for them. The startQuiet function prepares the standard streams
 * and the list of handles to inherit, then goes through both forms of create down to
 * CreateProcessW; the Started it returns goes to waitForExit. A failed start is told by an empty
 * process handle together with the error code.
 */
#include "platform/win32/child_process.h"

#include "platform/win32/command_line_quoting.h"
#include "platform/win32/wide_text.h"

namespace platform::win32 {

Started create(const std::vector<std::string>& arguments, DWORD flags, STARTUPINFOW& startup,
               bool inheritHandles) {
    if (arguments.empty()) {
        Started refused;
        refused.error = ERROR_INVALID_PARAMETER;
        return refused;
    }
    return create(joinCommandLine(arguments), flags, startup, inheritHandles);
}

Started create(const std::string& narrowCommandLine, DWORD flags, STARTUPINFOW& startup,
               bool inheritHandles) {
    Started started;
    // CreateProcessW may write into the command line, so it gets a buffer of its own. With no
    // application name given, the system takes the program from the first part of this text.
    std::wstring commandLine = widen(narrowCommandLine);
    PROCESS_INFORMATION info{};
    if (!::CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, inheritHandles, flags,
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
    return Handle(::CreateFileW(L"NUL", access, FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable,
                                OPEN_EXISTING, 0, nullptr));
}

Started startQuiet(const std::vector<std::string>& arguments, HANDLE output, HANDLE errors) {
    // The child receives its own copy of this handle, so ours may close when the function returns.
    Handle input = openNul(GENERIC_READ);
    HANDLE inherited[] = {input.get(), output, errors};
    // The same handle twice in the list is refused.
    const DWORD inheritedCount = output == errors ? 2 : 3;

    // The first call only reports how many bytes the list needs; its failure is expected and not
    // checked.
    SIZE_T attributeBytes = 0;
    ::InitializeProcThreadAttributeList(nullptr, 1, 0, &attributeBytes);
    std::vector<char> attributeBuffer(attributeBytes);
    auto* attributes = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(attributeBuffer.data());
    if (!::InitializeProcThreadAttributeList(attributes, 1, 0, &attributeBytes)) {
        Started failed;
        failed.error = ::GetLastError();
        return failed;
    }
    // Declared after the buffer, the owner goes first, so the list is deleted while its memory
    // still exists.
    std::unique_ptr<_PROC_THREAD_ATTRIBUTE_LIST, decltype(&::DeleteProcThreadAttributeList)>
        attributeOwner(attributes, &::DeleteProcThreadAttributeList);
    ::UpdateProcThreadAttribute(attributes, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherited,
                                inheritedCount * sizeof(HANDLE), nullptr, nullptr);

    STARTUPINFOEXW startup{};
    // The size is that of the extended structure; together with EXTENDED_STARTUPINFO_PRESENT it
    // makes the system read the attribute list behind the plain part.
    startup.StartupInfo.cb = sizeof startup;
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    startup.StartupInfo.hStdInput = input.get();
    startup.StartupInfo.hStdOutput = output;
    startup.StartupInfo.hStdError = errors;
    startup.lpAttributeList = attributes;
    // Inheritance must be on for the handle list to work; the list then narrows it to the handles
    // named.
    return create(arguments, CREATE_NO_WINDOW | EXTENDED_STARTUPINFO_PRESENT, startup.StartupInfo,
                  true);
}

void waitForExit(const Started& started, ProcessOutcome& outcome, const StopFlag& stop) {
    // Well within the second a person waits for a closed window to go.
    constexpr DWORD kStopPollMs = 10;
    const HANDLE process = started.process.get();
    DWORD waited = WAIT_TIMEOUT;
    while ((waited = ::WaitForSingleObject(process, stop.canBeRaised() ? kStopPollMs : INFINITE)) ==
           WAIT_TIMEOUT) {
        // The flag is looked at only after a time-out, so a program that ends by itself within the
        // slice counts as exited.
        if (stop.raised()) {
            outcome.stopped = true;
            ::TerminateProcess(process, 1);
            ::WaitForSingleObject(process, INFINITE);
            // Termination only begins the end, hence the second wait. A stopped program reports no
            // exit status.
            return;
        }
    }
    DWORD status = 0;
    // If the wait or the query fails, exited and exitStatus stay as the caller passed them.
    if (waited == WAIT_OBJECT_0 && ::GetExitCodeProcess(process, &status)) {
        outcome.exited = true;
        outcome.exitStatus = static_cast<int>(status);
    }
}

}  // namespace platform::win32
