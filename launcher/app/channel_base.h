#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "base/deployment_settings.h"
#include "launcher/app/page_views.h"
#include "platform/settings_store.h"

// The launcher's own values live under this key of the user's settings.
constexpr char kLauncherSettingsKey[] = "Software\\Morrow Works\\Lantern Of Ash\\";

// The edition profile: what makes one build of the launcher differ from
// another (its pages, stored value names, title, client sub-folder). The
// official edition; CVelaOrbis is the partner platform's. One lives for the
// whole run, reached through theEdition.
class CChannelBase {
  public:
    CChannelBase(const DeploymentSettings& deployment, platform::SettingsStore& settings);
    virtual ~CChannelBase() = default;

    // A non-empty urlText replaces loginUrl first.
    virtual bool openPages(PageViews& views, const std::string& urlText);
    virtual bool releasePages(PageViews& views);
    virtual void saveInstallDir(const std::string& folder);
    virtual std::string loadInstallDir();
    virtual bool isDownloadComplete();
    virtual void setDownloadComplete(bool complete);
    // Where the installed game's own launcher sits; empty when unknown.
    virtual std::string installedClientPath();

    std::string loginUrl;
    std::string secondUrl;
    std::string instanceName = "LAUNCHER_BASE_DOV";
    PageRect pageRect{360, 108, 935, 378};
    PageRect secondPageRect{0, 0, 0, 0};
    int32_t pid = 0;
    std::map<int32_t, std::string> linkTable;
    bool useIE = true;
    std::string installDirValue = "resdir";
    std::string downloadStateValue = "downloadstate";
    std::string clientSubfolder = "vela/";
    uint32_t titleId = 135;
    // Comma-separated origins whose pages may use window.external besides
    // those of the pages opened: the official site, where the editions'
    // own pages lie, and the deployment's bridge_origins.
    std::string scriptOrigins;

  protected:
    std::string readStoredText(const std::string& name);

    platform::SettingsStore& settings_;
};

class CVelaOrbis : public CChannelBase {
  public:
    CVelaOrbis(const DeploymentSettings& deployment, platform::SettingsStore& settings);

    // On this system's separators.
    std::string installedClientPath() override;
};

// Set once at start-up; the profile lives until the process ends.
extern CChannelBase* theEdition;

// The folder the client's sub-folders hang from: storedFolder without the
// last folder of clientSubfolder, cut by its length with its '/' and not
// compared ("X/velaorbis/vela/" gives "X/velaorbis/").
std::string clientParentFolder(const std::string& storedFolder, const std::string& clientSubfolder);

// The installed launcher beside the client: clientParentFolder, then
// "launcher/Ashen_Vigil.exe", separators made all '\' (Windows) or all '/'.
std::string installedClientPathFrom(const std::string& storedFolder,
                                    const std::string& clientSubfolder, bool backslashes);

// Whether a stored download state means complete: its leading decimal
// number (C atol rules) is 1.
bool isCompleteState(const std::string& stored);
