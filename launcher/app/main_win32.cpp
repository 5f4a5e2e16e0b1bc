// VelaLauncher on Windows: downloads the full game client and starts it.
#include <windows.h>
// OLE after the Windows types.
#include <ole2.h>

#include "base/log.h"
#include "base/paths.h"
#include "launcher/app/browser_emulation.h"
#include "launcher/app/launcher_app.h"
#include "platform/command_line.h"
#include "platform/own_command_line.h"
#include "platform/win32/control_windows_win32.h"
#include "platform/win32/folder_widgets_win32.h"
#include "platform/win32/page_window_browser.h"
#include "platform/win32/registry_key.h"
#include "platform/win32/wide_text.h"
#include "platform/win32/win32_desktop.h"

namespace {

constexpr char kWindowClassName[] = "VelaLauncher";

// COM in the single-threaded apartment with OLE's in-place activation, which
// the browser control needs; released when the launcher ends.
class OleSession {
  public:
    OleSession() : ok_(SUCCEEDED(::OleInitialize(nullptr))) {}
    ~OleSession() {
        if (ok_) {
            ::OleUninitialize();
        }
    }
    OleSession(const OleSession&) = delete;
    OleSession& operator=(const OleSession&) = delete;

  private:
    bool ok_;
};

constexpr char kEmulationKey[] =
    "SOFTWARE\\Microsoft\\Internet Explorer\\MAIN\\FeatureControl\\FEATURE_BROWSER_EMULATION";
constexpr char kBrowserKey[] = "SOFTWARE\\Microsoft\\Internet Explorer";
// The name is fixed: it does not follow the program file's real name.
constexpr wchar_t kEmulationValue[] = L"velalauncher.exe";

std::optional<std::string> installedBrowserVersion() {
    const platform::win32::RegistryKey key(HKEY_LOCAL_MACHINE, kBrowserKey, KEY_QUERY_VALUE, false);
    wchar_t text[64] = {};
    DWORD bytes = sizeof text - sizeof text[0];
    DWORD type = 0;
    if (!key.ok() ||
        ::RegQueryValueExW(key.get(), L"svcVersion", nullptr, &type, reinterpret_cast<BYTE*>(text),
                           &bytes) != ERROR_SUCCESS ||
        type != REG_SZ) {
        return std::nullopt;
    }
    return platform::win32::narrow(text);
}

// Without the value the browser control draws pages in an old mode.
void setUpBrowserEmulation() {
    const platform::win32::RegistryKey key(HKEY_LOCAL_MACHINE, kEmulationKey,
                                           KEY_QUERY_VALUE | KEY_SET_VALUE, false);
    DWORD value = 0;
    DWORD bytes = sizeof value;
    const bool exists =
        key.ok() && ::RegQueryValueExW(key.get(), kEmulationValue, nullptr, nullptr,
                                       reinterpret_cast<BYTE*>(&value), &bytes) == ERROR_SUCCESS;
    const BrowserEmulation decision = decideBrowserEmulation(exists, installedBrowserVersion());
    switch (decision.action) {
        case BrowserEmulation::Action::kKeep:
            log(MAIN, INFO, "FEATURE_BROWSER_EMULATION exist!");
            break;
        case BrowserEmulation::Action::kNoBrowser:
            logError(MAIN, "not install ie!");
            break;
        case BrowserEmulation::Action::kWrite: {
            const DWORD number = decision.value;
            const LSTATUS status =
                key.ok() ? ::RegSetValueExW(key.get(), kEmulationValue, 0, REG_DWORD,
                                            reinterpret_cast<const BYTE*>(&number), sizeof number)
                         : ERROR_FILE_NOT_FOUND;
            if (status != ERROR_SUCCESS) {
                logError(MAIN, "SetIEEmulationMode velalauncher.exe error:%u",
                         static_cast<unsigned>(status));
            }
            break;
        }
    }
}

// The emulation value is set up once, before the first page window: the
// logging has started by then.
class EmulatingPageWindows : public platform::PageWindowMaker {
  public:
    explicit EmulatingPageWindows(std::unique_ptr<platform::PageWindowMaker> maker)
        : maker_(std::move(maker)) {}

    std::unique_ptr<platform::PageWindow> createPageWindow(platform::SkinWindow& owner) override {
        if (!emulationSetUp_) {
            emulationSetUp_ = true;
            setUpBrowserEmulation();
        }
        return maker_->createPageWindow(owner);
    }

  private:
    std::unique_ptr<platform::PageWindowMaker> maker_;
    bool emulationSetUp_ = false;
};

}  // namespace

int main() {
    const OleSession ole;
    std::unique_ptr<platform::SkinDesktop> desktop =
        platform::win32::openSkinDesktop(kWindowClassName);
    if (!desktop) {
        return 1;
    }
    std::unique_ptr<platform::PageWindowMaker> pageWindows;
    if (std::unique_ptr<platform::PageWindowMaker> browser =
            platform::win32::createBrowserPageWindowMaker()) {
        pageWindows = std::make_unique<EmulatingPageWindows>(std::move(browser));
    }
    const std::unique_ptr<platform::ControlWindowMaker> controls =
        platform::win32::createControlWindowMaker();
    const std::unique_ptr<platform::FolderWidgets> folderWidgets =
        platform::win32::createFolderWidgets();
    // The system hands over one command line; what follows the program's
    // name is the launcher's own.
    const std::optional<std::string> commandLine = platform::ownCommandLine();
    return runLauncher(*desktop, programFolder(),
                       commandLine ? platform::parametersAfterProgram(*commandLine) : "", "",
                       pageWindows.get(), controls.get(), folderWidgets.get());
}
