/*
 * Keeps the install-path field, the free-space text in the skin and the main window's installDir
 * in step. create() makes the field first and builds the object only if that worked, so the
 * methods use field_ without checking it. A folder picked in browse() is checked for length and
 * then goes to setInstallFolder(), which updates all three; only then is the pick reported.
 */
#include "launcher/ui/install_folder_box.h"

#include "launcher/app/string_table.h"
#include "launcher/ui/install_folder.h"
#include "launcher/ui/main_window_layout.h"
#include "platform/files.h"
#include "platform/path_limit.h"

namespace {

constexpr uint32_t kStringChooserTitle = 141;
constexpr char kCaption[] = "提示";
constexpr char kFolderTooLongText[] = "安装目录路径过长，请选择较短的目录！";
constexpr int32_t kFreeSpaceLabel = 177;
constexpr int32_t kFreeSpaceText = 178;
constexpr int kTextLeftMargin = 10;
constexpr int kTextTopMargin = 6;

}  // namespace

std::unique_ptr<CInstallPathDlg> CInstallPathDlg::create(CVelaLauncherDlg& window,
                                                         InstallFolderContext context) {
    // The field is laid over the main window, so there has to be one; callers must expect an empty
    // result.
    if (!window.window()) {
        return nullptr;
    }
    std::unique_ptr<platform::TextFieldWindow> field = context.widgets.createTextFieldWindow(
        *window.window(),
        {kInstallPathBoxRect.left, kInstallPathBoxRect.top, kInstallPathBoxRect.width(),
         kInstallPathBoxRect.height()},
        kTextLeftMargin, kTextTopMargin);
    if (!field) {
        return nullptr;
    }
    // The constructor is private, so std::make_unique could not call it.
    return std::unique_ptr<CInstallPathDlg>(
        new CInstallPathDlg(window, std::move(context), std::move(field)));
}

CInstallPathDlg::CInstallPathDlg(CVelaLauncherDlg& window, InstallFolderContext context,
                                 std::unique_ptr<platform::TextFieldWindow> field)
    : window_(window), context_(std::move(context)), field_(std::move(field)) {}

std::string CInstallPathDlg::initialFolder(const std::string& stored) {
    const std::string folder = initialInstallFolder(stored, context_.defaultFolder);
    // Only the field changes here: installDir and the free-space text wait for setInstallFolder(),
    // and the client's sub-folder is not added.
    field_->setText(folder);
    return folder;
}

void CInstallPathDlg::setInstallFolder(const std::string& folder) {
    window_.installDir = installFolderFor(folder, window_.context().edition.clientSubfolder);
    // In the system's own separators: '\' on Windows.
    field_->setText(platform::nativePath(shownInstallFolder(window_.installDir)));
    // Asks about the folder with its sub-folder, which need not exist yet.
    showFreeSpace(freeSpaceText(context_.freeBytes(window_.installDir)));
}

// The pair of texts is added once and then only changed.
void CInstallPathDlg::showFreeSpace(const std::string& text) {
    SkinLayer& skin = window_.skin();
    // Taken by reference, so that the new text lands in the skin's own entry and not in a copy.
    for (SkinText& shown : skin.texts()) {
        if (shown.id == kFreeSpaceText) {
            shown.text = text;
            return;
        }
    }
    const std::string font = launcherString(kStringFontName);
    skin.addText(kFreeSpaceLabel, 535, 426, launcherString(kFreeSpaceLabel), font, 0xFF9E9E9E, 12);
    skin.addText(kFreeSpaceText, 620, 424, text, font, 0xFFFFFFFF, 14);
}

void CInstallPathDlg::browse() {
    const std::optional<std::string> picked =
        context_.widgets.chooseFolder(launcherString(kStringChooserTitle));
    if (!picked) {
        return;
    }
    // The stored folder is read back only as long as the system's paths.
    if (!platform::fitsPathLimit(
            installFolderFor(*picked, window_.context().edition.clientSubfolder))) {
        // Nothing has changed at this point, so the former folder stays in installDir and in the
        // field. The length that counted was that of the whole folder with its sub-folder, so a
        // pick can be refused although it would fit by itself.
        window_.context().desktop.showMessageBox(kCaption, kFolderTooLongText,
                                                 platform::MessageIcon::kNone);
        return;
    }
    setInstallFolder(*picked);
    // Reports the folder as it was picked, without the sub-folder.
    window_.context().reportEvent("completeRes_modifyPath", *picked);
}
