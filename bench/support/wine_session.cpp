#include "bench/support/wine_session.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "platform/process.h"

namespace {

bool succeeds(const std::vector<std::string>& command) {
    const platform::ProcessOutcome outcome = platform::runAndWait(command);
    return outcome.started && outcome.exited && outcome.exitStatus == 0;
}

}  // namespace

WineSession::WineSession(std::string runner, const std::vector<std::string>& warmUp)
    : runner_(std::move(runner)) {
    // -p fails when a server of the prefix is up already; that one serves.
    startedServer_ = succeeds({runner_, "--server", "-p"});
    if (!startedServer_) {
        std::printf("bench: the Wine server of the prefix was running already\n");
        std::fflush(stdout);
    }
    ok_ = succeeds(command(warmUp));
}

WineSession::~WineSession() {
    if (startedServer_) {
        succeeds({runner_, "--server", "-k"});
    }
}

std::vector<std::string> WineSession::command(const std::vector<std::string>& arguments) const {
    std::vector<std::string> full = {runner_};
    full.insert(full.end(), arguments.begin(), arguments.end());
    return full;
}

std::string wineView(const std::string& path) {
    std::string view = std::string("Z:").append(path);
    std::replace(view.begin(), view.end(), '/', '\\');
    return view;
}
