/*
 * Lays two page views over the main window and carries calls between their pages, the launcher and
 * the desktop. create() makes the window and has the edition open its pages, which comes back as
 * load() calls that allow each address's origin and navigate to it. Script calls enter through
 * Browser, go to the bridge and come back as host methods that start the client, show a message,
 * open an address or close the launcher.
 */
#include "launcher/web/standard_dlg.h"

#include "base/log.h"
#include "base/parameter_mask.h"
#include "launcher/web/game_client_start.h"
#include "launcher/web/launcher_param_file.h"
#include "platform/open_url.h"

namespace {

constexpr char kPageMessageCaption[] = "自定义浏览器";

// Turns edges into a position and a size: {10, 20, 110, 70} becomes x 10, y 20, width 100, height
// 50.
platform::ScreenRect screenRectOf(const PageRect& rect) {
    return {rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top};
}

}  // namespace

std::unique_ptr<CStandardDlg> CStandardDlg::create(const PageWindowContext& context,
                                                   platform::SkinWindow& owner) {
    std::unique_ptr<platform::PageWindow> window = context.maker.createPageWindow(owner);
    if (!window) {
        return nullptr;
    }
    std::unique_ptr<CStandardDlg> dialog(new CStandardDlg(context, std::move(window)));
    // Must follow construction, because the edition calls back into load(), which needs both
    // views.
    dialog->context_.edition.openPages(*dialog,
                                       launcherUrlFromParamFile(dialog->context_.programFolder));
    return dialog;
}

CStandardDlg::CStandardDlg(const PageWindowContext& context,
                           std::unique_ptr<platform::PageWindow> window)
    : context_(context),
      window_(std::move(window)),
      bridge_(*this, context.edition.pid),
      first_(*this, "DocumentCompleteExplorer1"),
      second_(*this, "DocumentCompleteExplorer2") {
    origins_.allowList(context.edition.scriptOrigins);
}

CStandardDlg::~CStandardDlg() {
    // Members outlive the destructor's body, so the views still exist while the edition lets go of
    // them.
    context_.edition.releasePages(*this);
}

void CStandardDlg::hideAll() {
    first_.view().hide();
    second_.view().hide();
}

void CStandardDlg::load(View view, const PageRect& place, const std::string& url, bool silent) {
    platform::PageView& page = (view == View::kFirst ? first_ : second_).view();
    // Comes before navigate(), so the page's script is accepted from its first call. Origins only
    // add up: those of pages loaded earlier stay allowed.
    origins_.allow(url);
    page.place(screenRectOf(place));
    page.setSilent(silent);
    page.navigate(url);
}

void CStandardDlg::startClient(const std::string& commandLine) {
    startGameClient(commandLine, context_.publisherKey);
}

void CStandardDlg::closeLauncher() {
    // Posted, so the page's call has returned before the launcher ends.
    context_.desktop.loop().post(context_.closeLauncher);
}

void CStandardDlg::showMessage(const std::string& caption, const std::string& text) {
    context_.desktop.showMessageBox(caption, text, platform::MessageIcon::kNone);
}

// Pages hand over addresses of their choosing: only web addresses leave
// the launcher, never a file or another program's scheme.
void CStandardDlg::openUrl(const std::string& url) {
    if (!platform::isWebUrl(url)) {
        logError(MAIN, "Refused to open %s", url.c_str());
        return;
    }
    context_.desktop.openUrl(url);
}

// Uses the owner's window_, which must therefore be initialised before first_ and second_.
CStandardDlg::Browser::Browser(CStandardDlg& owner, const char* completeLine)
    : owner_(owner), completeLine_(completeLine), view_(owner.window_->createView(*this)) {}

void CStandardDlg::Browser::onDocumentComplete() {
    log(MAIN, INFO, "%s", completeLine_);
    view_->show();
}

std::optional<bool> CStandardDlg::Browser::onScriptCall(const std::string& member,
                                                        const std::vector<std::string>& arguments) {
    return owner_.bridge_.invoke(scriptMemberId(member), kCallAsMethod | kReadAsProperty,
                                 arguments);
}

bool CStandardDlg::Browser::allowsScript(const std::string& documentUrl) {
    if (owner_.origins_.allows(documentUrl)) {
        return true;
    }
    // The address is masked before it is logged: a query of token=abc appears as token=***.
    logError(MAIN, "window.external refused to %s", maskSecretParameters(documentUrl).c_str());
    return false;
}

void CStandardDlg::Browser::onPageMessage(const std::string& text) {
    owner_.context_.desktop.showMessageBox(kPageMessageCaption, text,
                                           platform::MessageIcon::kError);
}
