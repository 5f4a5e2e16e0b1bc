/*
 * Builds the edition profiles and carries out what they decide: which pages open, and under which
 * names the install folder and download state are stored. Reads go through readStoredText, which
 * bounds the length and drops a character cut at the end. The installed launcher's path is derived
 * from the stored folder by free functions that need no profile, so they can be called with plain
 * texts.
 */
#include "launcher/app/channel_base.h"

#include <algorithm>
#include <cstdlib>

#include "base/log.h"
#include "base/parameter_mask.h"
#include "base/paths.h"
#include "platform/files.h"
#include "platform/path_limit.h"

CChannelBase* theEdition = nullptr;

namespace {

// Expects the first byte of a character; the caller has already stepped back over continuation
// bytes (10xxxxxx).
size_t utf8SequenceLength(unsigned char lead) {
    if (lead >= 0xF0) {
        return 4;
    }
    if (lead >= 0xE0) {
        return 3;
    }
    return lead >= 0xC0 ? 2 : 1;
}

// A text cut inside a character loses that character's first bytes as well:
// a folder name must not end in half of one.
std::string withoutSplitCharacter(std::string text) {
    size_t start = text.size();
    while (start > 0 && (static_cast<unsigned char>(text[start - 1]) & 0xC0) == 0x80) {
        --start;
    }
    // Compares the end the last character should have with the real end. For "ab" and two bytes of
    // a three-byte character, start is 3 and 2 + 3 exceeds the size 4, so the text shrinks to
    // "ab". A whole character gives 5 against 5 and stays.
    if (start > 0 &&
        start - 1 + utf8SequenceLength(static_cast<unsigned char>(text[start - 1])) > text.size()) {
        text.resize(start - 1);
    }
    return text;
}

}  // namespace

// Keeps a reference to the settings, so the store must outlive the profile.
CChannelBase::CChannelBase(const DeploymentSettings& deployment, platform::SettingsStore& settings)
    : loginUrl("https://" + deployment.officialSiteHost + "/gamer/2024/index.shtml"),
      scriptOrigins("https://" + deployment.officialSiteHost + "," + deployment.bridgeOrigins),
      settings_(settings) {}

// A given urlText stays in loginUrl for later calls too. Old views are hidden before new ones
// load. The result is the view's own for Chromium and true otherwise.
bool CChannelBase::openPages(PageViews& views, const std::string& urlText) {
    if (!urlText.empty()) {
        loginUrl = urlText;
    }
    log(MAIN, INFO, "%s", useIE ? "webbrowser is ie!" : "webbrowser is chrome!");
    log(MAIN, INFO, "login url:%s", maskSecretParameters(loginUrl).c_str());
    views.hideAll();
    if (!useIE) {
        return views.openChromiumView(loginUrl, pageRect);
    }
    views.load(PageViews::View::kFirst, pageRect, loginUrl, true);
    if (!secondUrl.empty()) {
        views.load(PageViews::View::kSecond, secondPageRect, secondUrl, true);
    }
    return true;
}

bool CChannelBase::releasePages(PageViews& views) {
    if (!useIE) {
        views.closeChromiumView();
    }
    return true;
}

// An empty value name means the edition stores no such value: saving does nothing and loading
// gives an empty text.
void CChannelBase::saveInstallDir(const std::string& folder) {
    if (!installDirValue.empty() && !folder.empty()) {
        settings_.writeText(installDirValue, folder);
    }
}

std::string CChannelBase::loadInstallDir() {
    return installDirValue.empty() ? std::string() : readStoredText(installDirValue);
}

bool CChannelBase::isDownloadComplete() {
    return !downloadStateValue.empty() && isCompleteState(readStoredText(downloadStateValue));
}

void CChannelBase::setDownloadComplete(bool complete) {
    if (!downloadStateValue.empty()) {
        settings_.writeText(downloadStateValue, complete ? "1" : "0");
    }
}

std::string CChannelBase::installedClientPath() {
    return "";
}

std::string CChannelBase::readStoredText(const std::string& name) {
    // The install folder is kept whole: a cut one names another folder.
    return withoutSplitCharacter(settings_.readText(name, platform::pathLimitBytes()).value_or(""));
}

// The base constructor has run by now, so these assignments replace its official-edition values;
// what is not named here, such as scriptOrigins, stays.
CVelaOrbis::CVelaOrbis(const DeploymentSettings& deployment, platform::SettingsStore& settings)
    : CChannelBase(deployment, settings) {
    const std::string agreement = "https://" + deployment.partnerLoginHost +
                                  "/resource/protocol.html?type=1&aids=1,2,3,6,7,10";
    loginUrl = "https://" + deployment.officialSiteHost + "/gamer/2024/orbis.shtml";
    instanceName = "LAUNCHER_ORBIS_DOV";
    linkTable = {{10, agreement + "#a1"}, {11, agreement + "#a2"}};
    installDirValue = "resdir_orbis";
    downloadStateValue = "downloadstate_orbismini";
    clientSubfolder = "velaorbis/vela/";
    titleId = 159;
}

std::string CVelaOrbis::installedClientPath() {
    return platform::nativePath(installedClientPathFrom(loadInstallDir(), clientSubfolder, false));
}

std::string clientParentFolder(const std::string& storedFolder,
                               const std::string& clientSubfolder) {
    std::string subfolder = clientSubfolder;
    if (!subfolder.empty() && subfolder.back() == '/') {
        subfolder.pop_back();
    }
    // "velaorbis/vela" has 14 characters and its '/' at 9, so 14 - 10 + 1 = 5, the length of
    // "vela/". Without a '/', rfind gives npos, which wraps to 0 when 1 is added, and "vela" also
    // yields 5.
    const size_t lastFolderLength = subfolder.size() - (subfolder.rfind('/') + 1) + 1;
    // The min keeps the unsigned subtraction from wrapping when the stored folder is shorter than
    // the cut.
    return storedFolder.substr(
        0, storedFolder.size() - std::min(lastFolderLength, storedFolder.size()));
}

std::string installedClientPathFrom(const std::string& storedFolder,
                                    const std::string& clientSubfolder, bool backslashes) {
    if (storedFolder.empty()) {
        return "";
    }
    std::string path = clientParentFolder(storedFolder, clientSubfolder);
    path += "launcher/Ashen_Vigil.exe";
    // Comes last so that the appended part gets the same separators as the stored folder.
    normalizeSeparators(path, !backslashes);
    return path;
}

bool isCompleteState(const std::string& stored) {
    return std::atol(stored.c_str()) == 1;
}
