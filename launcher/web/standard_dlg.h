#pragma once

#include <functional>
#include <memory>
#include <string>

#include "launcher/app/channel_base.h"
#include "launcher/app/page_views.h"
#include "launcher/ui/main_window_parts.h"
#include "launcher/web/script_bridge.h"
#include "launcher/web/web_origin.h"
#include "platform/desktop.h"
#include "platform/page_view.h"

// What the page window needs from the launcher around it.
struct PageWindowContext {
    platform::PageWindowMaker& maker;
    // Message boxes, the desktop's browser and the loop.
    platform::Desktop& desktop;
    CChannelBase& edition;
    // Where Param.ini may lie.
    std::string programFolder;
    // The publisher's key that the game client must be signed with.
    std::string publisherKey;
    // Ends the launcher; run from the loop, never inside a page's call.
    std::function<void()> closeLauncher;
};

// The page window: the edition's two pages laid over the main window, each
// hidden until its document is complete. Page script reaches the launcher
// through window.external (script_bridge.h), from the top-level documents
// of the origins of the pages it loads and of the edition's scriptOrigins
// only. Made while the main window initialises and lives as long as it does.
class CStandardDlg : public CompanionWindow, public PageViews, private ScriptBridgeHost {
  public:
    // Covers owner, reads Param.ini and opens the edition's pages; empty
    // when no page window can be made.
    static std::unique_ptr<CStandardDlg> create(const PageWindowContext& context,
                                                platform::SkinWindow& owner);
    ~CStandardDlg() override;

    void show() override { window_->show(); }
    void hide() override { window_->hide(); }
    void moveTo(int32_t x, int32_t y) override { window_->moveTo(x, y); }

    void hideAll() override;
    void load(View view, const PageRect& place, const std::string& url, bool silent) override;
    // This build has no Chromium-based view.
    bool openChromiumView(const std::string&, const PageRect&) override { return false; }
    void closeChromiumView() override {}

  private:
    // One of the two views and the answers to its page.
    class Browser : public platform::PageViewEvents {
      public:
        Browser(CStandardDlg& owner, const char* completeLine);
        platform::PageView& view() { return *view_; }

        void onDocumentComplete() override;
        std::optional<bool> onScriptCall(const std::string& member,
                                         const std::vector<std::string>& arguments) override;
        std::vector<std::string> scriptMembers() override { return scriptMemberNames(); }
        std::vector<std::string> scriptProbes() override { return scriptProbeNames(); }
        bool allowsScript(const std::string& documentUrl) override;
        void onPageMessage(const std::string& text) override;
        void onNewWindow(const std::string& url) override { owner_.openUrl(url); }

      private:
        CStandardDlg& owner_;
        const char* completeLine_;
        std::unique_ptr<platform::PageView> view_;
    };

    CStandardDlg(const PageWindowContext& context, std::unique_ptr<platform::PageWindow> window);

    void startClient(const std::string& commandLine) override;
    void closeLauncher() override;
    void showMessage(const std::string& caption, const std::string& text) override;
    void openUrl(const std::string& url) override;

    PageWindowContext context_;
    std::unique_ptr<platform::PageWindow> window_;
    CImpIDispatch bridge_;
    ScriptOrigins origins_;
    // After window_: views go before their window.
    Browser first_;
    Browser second_;
};
