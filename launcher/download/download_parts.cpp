/*
 * Binds the download's parts to the real disk, process and folder calls. The controller and the
 * path box get these as callables or values, so the same classes run in tests over fakes.
 */
#include "launcher/download/download_parts.h"

#include "launcher/download/download_controller.h"
#include "launcher/download/program_start.h"
#include "launcher/stats/statistics_timers.h"
#include "launcher/ui/install_folder_box.h"
#include "net/events/system_name.h"
#include "platform/code_signature.h"
#include "platform/disk_space.h"

std::unique_ptr<DownloadController> createSystemDownloadController(CVelaLauncherDlg& window,
                                                                   const std::string& publisherKey,
                                                                   const SpeedLimitSetting& limit) {
    // Copied out, so the installer callback holds its own string and doesn't reach back into the
    // window.
    const std::string clientSubfolder = window.context().edition.clientSubfolder;
    return std::make_unique<CDownloadController>(
        window, DownloadServices{
                    &platform::freeDiskBytes,
                    [publisherKey](const std::string& path) {
                        return startSigned(path, platform::code_role::kGameLauncher, publisherKey);
                    },
                    [publisherKey, clientSubfolder](const std::string& storedFolder) {
                        // Both places are worked out at each start, from the folder stored at that
                        // moment.
                        return startFirstSigned(installerPlaces(storedFolder, clientSubfolder),
                                                platform::code_role::kInstaller, publisherKey);
                    },
                    [&limit] { return limit.speedLimitKB(); }});
}

std::unique_ptr<StatisticsTimers> createSystemStatisticsTimers(CVelaLauncherDlg& window) {
    return std::make_unique<CStatisticsTimers>(window, &GetSystemName);
}

std::unique_ptr<InstallPathBox> createSystemInstallPathBox(CVelaLauncherDlg& window,
                                                           platform::FolderWidgets* widgets) {
    if (!widgets) {
        return nullptr;
    }
    // The default folder is looked up once, here, while the free space is asked for at every call.
    return CInstallPathDlg::create(
        window, {*widgets, &platform::freeDiskBytes, platform::defaultInstallFolder()});
}
