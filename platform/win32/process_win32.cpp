#include <windows.h>

#include "platform/process.h"
#include "platform/win32/child_process.h"
#include "platform/win32/command_line_quoting.h"

namespace platform {

// The helper's input and output are the NUL device; only those handles are
// inherited, whatever else this process has open.
ProcessOutcome runAndWait(const std::vector<std::string>& arguments) {
    return runAndWait(arguments, StopFlag());
}

ProcessOutcome runAndWait(const std::vector<std::string>& arguments, const StopFlag& stop) {
    ProcessOutcome outcome;
    win32::Handle output = win32::openNul(GENERIC_WRITE);
    const win32::Started started = win32::startQuiet(arguments, output.get(), output.get());
    if (!started.process) {
        outcome.startError = static_cast<int>(started.error);
        return outcome;
    }
    outcome.started = true;
    win32::waitForExit(started, outcome, stop);
    return outcome;
}

namespace {

// A game client gets a console of its own, shown normally; a hidden start
// (the updater's replacement script) runs at idle priority behind a hidden
// console window. Nothing is inherited and nothing waits.
bool startDetachedCommandLine(const std::string& commandLine, StartMode mode) {
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    DWORD flags = CREATE_NEW_CONSOLE;
    if (mode == StartMode::kHidden) {
        startup.wShowWindow = SW_HIDE;
        flags |= IDLE_PRIORITY_CLASS;
    } else {
        startup.wShowWindow = SW_SHOWNORMAL;
    }
    return win32::create(commandLine, flags, startup, false).process != nullptr;
}

}  // namespace

bool startDetached(const std::vector<std::string>& arguments, StartMode mode) {
    return !arguments.empty() && startDetachedCommandLine(win32::joinCommandLine(arguments), mode);
}

bool startDetachedWithParameters(const std::string& program, const std::string& parameters,
                                 StartMode mode) {
    std::string commandLine = win32::joinCommandLine({program});
    if (!parameters.empty()) {
        commandLine += " " + parameters;
    }
    return startDetachedCommandLine(commandLine, mode);
}

}  // namespace platform
