#include "bench/support/wine_session.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <utility>

#include "platform/process.h"

namespace {

bool succeeds(const std::vector<std::string>& command) {
    const platform::ProcessOutcome outcome = platform::runAndWait(command);
    return outcome.started && outcome.exited && outcome.exitStatus == 0;
}

// The /proc folders of the wineservers running now, of any prefix.
std::set<std::string> wineServers() {
    std::set<std::string> servers;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
        std::string name;
        std::ifstream(entry.path() / "comm") >> name;
        if (name.rfind("wineserver", 0) == 0) {
            servers.insert(entry.path().string());
        }
    }
    return servers;
}

}  // namespace

WineSession::WineSession(std::string runner, const std::vector<std::string>& warmUp)
    : runner_(std::move(runner)) {
    // -p fails when a server of the prefix is up already; that one serves.
    const std::set<std::string> before = wineServers();
    startedServer_ = succeeds({runner_, "--server", "-p"});
    if (startedServer_) {
        // The server is up once -p returns; a new one that another user
        // starts at the same moment leaves it unknown.
        std::set<std::string> started;
        for (const std::string& server : wineServers()) {
            if (!before.count(server)) {
                started.insert(server);
            }
        }
        if (started.size() == 1) {
            serverProcess_ = *started.begin();
        }
    } else {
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

double WineSession::serverCpuSeconds() const {
    // The first figure is the time on a processor in nanoseconds; the server
    // runs on one thread.
    double nanoseconds = 0;
    if (!serverProcess_.empty()) {
        std::ifstream(serverProcess_ + "/schedstat") >> nanoseconds;
    }
    return nanoseconds / 1e9;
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
