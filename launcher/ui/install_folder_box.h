#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "launcher/ui/main_window.h"
#include "launcher/ui/main_window_parts.h"
#include "platform/folder_widgets.h"

// What the install-path box needs besides the main window.
struct InstallFolderContext {
    platform::FolderWidgets& widgets;
    // Free bytes of the disk that holds, or would hold, a folder.
    std::function<std::optional<uint64_t>(const std::string& folder)> freeBytes;
    // Offered when no folder is stored.
    std::string defaultFolder;
};

// The install-path box: the folder the client goes into, shown in a
// read-only field laid over the main window, the free space of its disk in
// the main window's skin, and the browse button's folder chooser. Visible in
// the ready state only. Loop thread only.
class CInstallPathDlg : public InstallPathBox {
  public:
    // Empty when the field cannot be made.
    static std::unique_ptr<CInstallPathDlg> create(CVelaLauncherDlg& window,
                                                   InstallFolderContext context);

    void show() override { field_->show(); }
    void hide() override { field_->hide(); }
    void moveTo(int32_t x, int32_t y) override { field_->moveTo(x, y); }

    std::string initialFolder(const std::string& stored) override;
    // The window's installDir becomes folder with the client's sub-folder.
    void setInstallFolder(const std::string& folder) override;
    void browse() override;

  private:
    CInstallPathDlg(CVelaLauncherDlg& window, InstallFolderContext context,
                    std::unique_ptr<platform::TextFieldWindow> field);
    void showFreeSpace(const std::string& text);

    CVelaLauncherDlg& window_;
    InstallFolderContext context_;
    std::unique_ptr<platform::TextFieldWindow> field_;
};
