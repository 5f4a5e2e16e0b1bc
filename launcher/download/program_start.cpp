/*
 * Finds the installer on disk and starts programs once their signature has been checked.
 * startFirstSigned picks the file and hands it to startSigned, through which every start here
 * goes.
 */
#include "launcher/download/program_start.h"

#include "base/log.h"
#include "launcher/app/channel_base.h"
#include "platform/code_signature.h"
#include "platform/files.h"
#include "platform/process.h"

namespace {

// Ends in a slash because it is appended to a parent folder as it is, and also serves alone as a
// relative path.
constexpr char kInstallerFolder[] = "vela/";
constexpr char kInstallerName[] = "VelaInstall.exe";

}  // namespace

std::vector<ProgramPlace> installerPlaces(const std::string& storedFolder,
                                          const std::string& clientSubfolder) {
    std::vector<ProgramPlace> places;
    if (!storedFolder.empty()) {
        // "/g/velaorbis/vela/" with sub-folder "velaorbis/vela/" gives "/g/velaorbis/vela/" again.
        places.push_back(
            {clientParentFolder(storedFolder, clientSubfolder) + kInstallerFolder, kInstallerName});
    }
    places.push_back({kInstallerFolder, kInstallerName});
    return places;
}

bool startFirstSigned(const std::vector<ProgramPlace>& places, const std::string& role,
                      const std::string& publisherKey) {
    for (const ProgramPlace& place : places) {
        if (std::optional<std::string> path =
                platform::findInFolderNoCase(platform::nativePath(place.folder), place.name)) {
            // The first file found decides. If it is refused, the later places are not tried.
            return startSigned(*path, role, publisherKey);
        }
    }
    return false;
}

bool startSigned(const std::string& path, const std::string& role,
                 const std::string& publisherKey) {
    if (!platform::verifyCodeSignature(path, role, publisherKey)) {
        logError(MAIN, "Program %s not started: no valid signature", path.c_str());
        return false;
    }
    return platform::startDetached({path}, platform::StartMode::kNewConsole);
}
