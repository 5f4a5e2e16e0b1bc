/*
 * Starts the launcher, runs its window and takes it down again. Logging and deployment settings
 * come first, then the edition, whose instance name decides whether this start goes on or hands
 * over to one already running. After that the window's helpers are built, the window is created
 * and the desktop's loop runs until it ends. The order of the local objects matters: they are
 * destroyed in reverse, and later ones hold references to earlier ones.
 */
#include "launcher/app/launcher_app.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "base/log.h"
#include "base/parameter_mask.h"
#include "launcher/app/channel_base.h"
#include "launcher/app/launcher_command_line.h"
#include "launcher/app/page_proxy.h"
#include "launcher/app/string_table.h"
#include "launcher/stats/report_event.h"
#include "launcher/ui/launcher_parts.h"
#include "launcher/ui/main_window.h"
#include "launcher/ui/skin_picture_source.h"
#include "net/log_service.h"
#include "net/proxy_choice.h"
#include "net/tls_client.h"
#include "platform/autostart.h"
#include "platform/display.h"
#include "platform/files.h"
#include "platform/instance_raise.h"
#include "platform/publisher_key.h"
#include "platform/single_instance.h"

namespace {

constexpr char kLauncherVersion[] = "1.1.1";
// How long a second start waits for the first one's answer, and the first
// one for its own loop.
constexpr int32_t kRaiseTimeoutMs = 2000;
constexpr char kNoticeCaption[] = "提示";

// The display note is asked for after the sinks are set, so that it is routed by them.
void startLauncherLogging() {
    startLogging(std::nullopt);
    setLevelSinks(DEBUG, "LOGSERVER");
    setLevelSinks(INFO, "LOGSERVER");
    setLevelSinks(ERR, "LOGSERVER,FILE");
    setLevelSinks(FATAL, "REPORTSERVER");
    if (const char* note = platform::displayLimitNote()) {
        logError(MAIN, "%s", note);
    }
}

// Asked on the listener's thread: the window is the loop's, so the loop
// brings it forward and the listener waits for the answer.
class LoopRaise {
  public:
    // Holds references only, so the loop and the window must outlive the listener that calls it.
    LoopRaise(platform::UiLoop& loop, CVelaLauncherDlg& window) : loop_(loop), window_(window) {}

    bool operator()() {
        // Shared between this call and the posted task: after a timeout this function returns
        // while the task may still be queued, and the task then needs an Answer that still exists.
        auto answer = std::make_shared<Answer>();
        loop_.post([answer, this] {
            window_.restore();
            std::lock_guard<std::mutex> lock(answer->mutex);
            answer->raised = true;
            answer->changed.notify_all();
        });
        std::unique_lock<std::mutex> lock(answer->mutex);
        // The flag, not the notification, decides: the loop may have answered before the wait
        // began, and a wait can wake without cause. False after 2000 ms without an answer.
        return answer->changed.wait_for(lock, std::chrono::milliseconds(kRaiseTimeoutMs),
                                        [&] { return answer->raised; });
    }

  private:
    struct Answer {
        std::mutex mutex;
        std::condition_variable changed;
        bool raised = false;
    };

    platform::UiLoop& loop_;
    CVelaLauncherDlg& window_;
};

}  // namespace

int runLauncher(platform::SkinDesktop& desktop, const std::string& programFolder,
                const std::string& commandLine, const std::string& configRoot,
                platform::PageWindowMaker* pageWindows, platform::ControlWindowMaker* controls,
                platform::FolderWidgets* folderWidgets) {
    startLauncherLogging();
    const DeploymentSettings deployment = loadDeploymentSettings(programFolder + "settings.ini");
    trustCaFile(deployment.caFile);
    useProxySetting(deployment.proxy);
    if (pageWindows) {
        pageWindows->useProxy(pageProxyOf(deployment.proxy));
    }
    std::unique_ptr<platform::SettingsStore> settings =
        platform::openUserSettings(kLauncherSettingsKey, configRoot);
    // Declared after the settings it refers to, so it is destroyed before them.
    CVelaOrbis edition(deployment, *settings);
    theEdition = &edition;
    // The profile lives as long as this run; nothing may reach it afterwards.
    struct ForgetEdition {
        // Runs before the edition is destroyed but after the window and the other later locals are
        // gone, so their destructors still find theEdition set.
        ~ForgetEdition() { theEdition = nullptr; }
    } forgetEdition;

    std::unique_ptr<platform::SingleInstanceLock> instance =
        platform::acquireSingleInstance(edition.instanceName);
    // Without the lock another instance holds the name. If it confirms that its window came
    // forward, this start ends with 0; if it gives no answer in time, this start goes on and opens
    // its own window, without lock or listener.
    if (!instance && platform::askRunningInstanceToRaise(edition.instanceName, kRaiseTimeoutMs)) {
        return 0;
    }
    // Said now rather than by a start game that silently does nothing.
    if (deployment.publisherKey.empty()) {
        logError(MAIN, "%s", platform::kNoPublisherKeyLogLine);
        desktop.showMessageBox(kNoticeCaption, platform::kNoPublisherKeyText,
                               platform::MessageIcon::kError);
    }
    log(MAIN, INFO, "LAUNCHER_VERSION %s", kLauncherVersion);
    log(MAIN, INFO, "LAUNCHER type:%s", edition.instanceName.c_str());
    log(MAIN, INFO, "APP PARAM %s", maskSecretParameters(commandLine).c_str());
    // Must come before the window gets the edition, so that a login URL from the command line is
    // in place when pages open.
    if (!commandLine.empty()) {
        applyLauncherCommandLine(commandLine, edition.loginUrl);
    }

    // Declared before the window, whose event callback refers to it, and therefore destroyed after
    // it.
    CTallyLogThread uploader(TallySettings::fromDeployment(deployment));
    SkinImages images(&skinPicture);
    const std::unique_ptr<platform::Autostart> autostart =
        platform::openAutostart(AutoRun::kEntryName, configRoot);
    AutoRun autoRun(*autostart, *settings, launcherString(edition.titleId),
                    platform::executablePath());
    LauncherParts parts(pageWindows, programFolder, deployment.publisherKey, controls, autoRun,
                        folderWidgets);
    CVelaLauncherDlg window({desktop, edition, images,
                             [&uploader](const std::string& id, const std::string& value) {
                                 reportEvent(uploader, id, value);
                             },
                             deployment.contentServerHost},
                            parts);
    if (!window.create()) {
        return 0;
    }
    // Only the holder of the instance lock answers second starts.
    std::unique_ptr<platform::RaiseListener> listener;
    if (instance) {
        listener =
            platform::listenForRaise(edition.instanceName, LoopRaise(desktop.loop(), window));
    }
    // Blocks until the loop ends; while it runs, the listener's thread may post raise requests to
    // it.
    const int exitCode = desktop.loop().run();
    // The window has closed: a new start may begin while the usage events
    // still go out.
    listener.reset();
    instance.reset();
    return exitCode;
}
