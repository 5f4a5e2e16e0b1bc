/*
 * Takes a run from its checks to its exit code. The single-instance lock comes first, then the
 * check of the loaded settings; only after both are the proxy and the log set up and the window
 * created. Lock and settings then pass to the window, and the loop runs until the window quits it.
 * updaterFolder must end in a separator, because file names are appended to it directly.
 */
#include "updater/updater_entry.h"

#include <cstdio>

#include "base/log.h"
#include "base/parameter_mask.h"
#include "net/log_service.h"
#include "net/proxy_choice.h"
#include "platform/display.h"
#include "updater/deployment_check.h"
#include "updater/updater_constants.h"

namespace {

void startUpdaterLogging(const std::string& updaterFolder) {
    startLogging(updaterFolder + kLogFileName);
    setLevelSinks(DEBUG, "LOGSERVER");
    setLevelSinks(ERR, "LOGSERVER,FILE");
    setLevelSinks(FATAL, "LOGSERVER,FILE");
    if (const char* note = platform::displayLimitNote()) {
        logError(MAIN, "%s", note);
    }
}

void writeToStandardError(const std::string& text) {
    std::fputs(text.c_str(), stderr);
    std::fflush(stderr);
}

}  // namespace

int runUpdater(platform::Desktop& desktop, UpdaterWindow::Road road,
               const std::string& updaterFolder, const std::string& startParam) {
    auto instance = platform::acquireSingleInstance(kInstanceMutexName);
    if (!instance) {
        desktop.showMessageBox(kSecondInstanceCaption, kSecondInstanceText,
                               platform::MessageIcon::kError);
        return 0;
    }
    if (updaterFolder.empty()) {
        return 0;
    }
    // Nothing is fetched or written, not even the log, for a deployment
    // that cannot work: retrying would only hide the cause.
    const std::string iniPath = updaterFolder + "settings.ini";
    DeploymentSettings settings = loadDeploymentSettings(iniPath);
    const std::string problem = deploymentProblem(iniPath, settings);
    if (!problem.empty()) {
        writeToStandardError("VelaUpdate: " + problem + "\n");
        if (road == UpdaterWindow::Road::kSplash) {
            desktop.showMessageBox(kFailureCaption, problem, platform::MessageIcon::kError);
        }
        return 1;
    }
    useProxySetting(settings.proxy);
    startUpdaterLogging(updaterFolder);
    logError(MAIN, "PARAM: %s", maskSecretParameters(startParam).c_str());

    // The settings are moved away here, so the deployment check and the proxy have to read them
    // earlier.
    UpdaterContext context{updaterFolder, startParam, std::move(settings)};
    // The window owns the lock from here on and can release it before the loop ends.
    UpdaterWindow window(desktop, road, std::move(context), std::move(instance),
                         &writeToStandardError);
    if (!window.create()) {
        return 0;
    }
    window.startUpdate();
    return desktop.loop().run();
}

// Counting from 1 skips the program name: "prog", "a", "b" gives "a b", and a lone program name
// gives an empty string.
std::string parameterString(int argc, const char* const* argv) {
    std::string text;
    for (int i = 1; i < argc; ++i) {
        text += (i > 1 ? " " : "") + std::string(argv[i]);
    }
    return text;
}
