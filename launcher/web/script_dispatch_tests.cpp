// The script bridge as the browser control reaches it: GetIDsOfNames and
// Invoke through COM with VARIANT arguments, on the launcher's page window,
// starting a signed stand-in client from the current folder.
#include <windows.h>
// Automation calls after the Windows types.
#include <oleauto.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cwchar>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "base/paths.h"
#include "launcher/testing/fake_skin_desktop.h"
#include "launcher/testing/fake_skin_window.h"
#include "launcher/testing/memory_settings.h"
#include "launcher/web/standard_dlg.h"
#include "platform/code_signature.h"
#include "platform/code_signing.h"
#include "platform/headless/headless_page_window.h"
#include "platform/win32/browser_site.h"
#include "platform/win32/script_dispatch.h"
#include "tests/support/temp_dir.h"

namespace {

// Hands out the page window's views and keeps the events of the first, the
// object the browser control would talk to.
class CapturingWindow : public platform::HeadlessPageWindow {
  public:
    using HeadlessPageWindow::HeadlessPageWindow;
    std::unique_ptr<platform::PageView> createView(platform::PageViewEvents& events) override {
        // The dialog creates its first page's view before its second, so front() of this list is
        // the first page's events object.
        eventsOfViews.push_back(&events);
        return HeadlessPageWindow::createView(events);
    }
    std::vector<platform::PageViewEvents*> eventsOfViews;
};

// Lets a test reach the window that the dialog asks for and then owns. The pointer in made is
// therefore good only while that dialog lives.
class CapturingMaker : public platform::PageWindowMaker {
  public:
    std::unique_ptr<platform::PageWindow> createPageWindow(platform::SkinWindow& owner) override {
        auto window = std::make_unique<CapturingWindow>(owner.frame());
        // Taken before the return hands ownership to the caller, after which the maker has no
        // other way to the window.
        made = window.get();
        return window;
    }
    CapturingWindow* made = nullptr;
};

// A script value: a text, or a number where the script passes one.
struct Argument {
    // For a number this holds its decimal digits, which call() parses: {L"42", true} goes to the
    // bridge as the 32-bit integer 42.
    std::wstring text;
    bool number = false;
};

// Builds a real dialog over the headless window, then puts a ScriptDispatch on its first page's
// events. A call therefore runs the whole way from a COM argument block, through the origin check
// and the script bridge, to the fake desktop or a started process.
class ScriptBridgeThroughCom : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string error;
        // Each test gets its own key pair: placeClient() signs with the private half, and the
        // dialog is given the public half to check the client against.
        ASSERT_TRUE(
            platform::generateSigningKeys(dir.file("private.pem"), dir.file("public.pem"), error))
            << error;
        // The current folder belongs to the whole process, so the old one is kept for TearDown()
        // to restore.
        previous = std::filesystem::current_path();
        std::filesystem::current_path(dir.path());
        // Must be written before create(), which reads it and loads the page. Loading also allows
        // the page's origin, which is why calls from documentUrl get through by default.
        dir.write("Param.ini", "LauncherUrl&" + documentUrl);
        dialog = CStandardDlg::create(
            {maker, desktop, edition, dir.path(), dir.file("public.pem"), [this] { ++closes; }},
            owner);
        ASSERT_TRUE(dialog);
        ASSERT_FALSE(maker.made->eventsOfViews.empty());
        // The lambda reads the member anew whenever it is asked, so a test moves the document to
        // another address just by assigning documentUrl.
        bridge = std::make_unique<platform::win32::ScriptDispatch>(
            *maker.made->eventsOfViews.front(), [this] { return documentUrl; });
    }
    // Runs before the members are destroyed, so the process has left the temporary folder by the
    // time dir goes; Windows does not remove a folder that is a process's current one.
    void TearDown() override { std::filesystem::current_path(previous); }

    // The stand-in client as app\VelaClient.exe, signed for the client's
    // role unless told otherwise.
    void placeClient(bool signedForClient = true) {
        std::filesystem::create_directories(dir.file("app"));
        const std::string client = dir.file("app/VelaClient.exe");
        std::filesystem::copy_file(programFolder() + VELA_TEST_CLIENT, client,
                                   std::filesystem::copy_options::overwrite_existing);
        if (signedForClient) {
            std::string error;
            ASSERT_TRUE(platform::signFile(client, platform::code_role::kClient,
                                           dir.file("private.pem"), error))
                << error;
        }
    }

    // Returns the id the bridge wrote for the name. The HRESULT is handed out only when the caller
    // passes a place for it.
    DISPID idOf(const wchar_t* name, HRESULT* result = nullptr) {
        DISPID id = 0;
        // GetIDsOfNames takes an array of non-const strings; the cast only satisfies that
        // signature.
        LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
        const HRESULT answer = bridge->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id);
        if (result) {
            *result = answer;
        }
        return id;
    }

    // As script calls it: arguments in the order written, the block holding
    // them last first.
    VARIANT call(const wchar_t* member, const std::vector<Argument>& arguments,
                 WORD flags = DISPATCH_METHOD | DISPATCH_PROPERTYGET) {
        std::vector<VARIANT> block(arguments.size());
        for (size_t i = 0; i < arguments.size(); ++i) {
            // Automation expects the last argument first. With the three arguments u1, 42 and web,
            // i = 0 fills slot 2 and i = 2 fills slot 0, so the block reads web, 42, u1.
            VARIANT& slot = block[arguments.size() - 1 - i];
            ::VariantInit(&slot);
            if (arguments[i].number) {
                V_VT(&slot) = VT_I4;
                V_I4(&slot) = std::stoi(arguments[i].text);
            } else {
                V_VT(&slot) = VT_BSTR;
                // The block owns this string until VariantClear frees it after the call.
                V_BSTR(&slot) = ::SysAllocString(arguments[i].text.c_str());
            }
        }
        // No named arguments: their id array is null and their count is 0.
        DISPPARAMS parameters{block.data(), nullptr, static_cast<UINT>(block.size()), 0};
        VARIANT result;
        ::VariantInit(&result);
        // S_OK is expected even when the document's origin is refused; such a refusal shows only
        // as an empty result.
        EXPECT_EQ(bridge->Invoke(idOf(member), IID_NULL, LOCALE_USER_DEFAULT, flags, &parameters,
                                 &result, nullptr, nullptr),
                  S_OK);
        for (VARIANT& slot : block) {
            ::VariantClear(&slot);
        }
        return result;
    }

    // The client's arguments, one a line, once it has written them.
    std::string clientArguments() {
        const std::string path = dir.file("app/client_args.txt");
        // Waits at most 500 times 20 ms, about ten seconds. If the file never appears, the stream
        // does not open and the text returned is empty, so the caller's comparison fails instead
        // of hanging.
        for (int i = 0; i < 500 && !std::filesystem::exists(path); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        // Binary mode keeps line ends as the client wrote them, so tests can compare against a
        // plain \n.
        std::ifstream file(path, std::ios::binary);
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }

    TempDir dir;
    // What the control shows; the launcher's page unless a test moves it.
    std::string documentUrl = "http://127.0.0.1:1/page.html";
    std::filesystem::path previous;
    CapturingMaker maker;
    FakeSkinWindow owner;
    FakeSkinDesktop desktop;
    MemorySettings settings;
    CVelaOrbis edition{DeploymentSettings{}, settings};
    int closes = 0;
    // Declared after the maker, owner, desktop and edition it uses, and before the bridge that
    // refers to its page. Destruction runs in reverse, so the bridge goes first and the dialog's
    // destructor can still call the edition.
    std::unique_ptr<CStandardDlg> dialog;
    std::unique_ptr<platform::win32::ScriptDispatch> bridge;
};

TEST_F(ScriptBridgeThroughCom, NamesHaveTheirFixedIdsAndOnlyInTheirOwnCase) {
    struct Row {
        const wchar_t* name;
        DISPID id;
        HRESULT result;
    };
    // The last two rows differ from real members only in the case of one letter and must get
    // DISPID_UNKNOWN with an error, not the id of their neighbour.
    const Row rows[] = {
        {L"CB_IsOurCustomBrowser", 1, S_OK},
        {L"CB_ShowModelessDialog", 7, S_OK},
        {L"Launcher", 8, S_OK},
        {L"openURL", 9, S_OK},
        {L"AppLogin", 10, S_OK},
        {L"launcher", DISPID_UNKNOWN, DISP_E_UNKNOWNNAME},
        {L"OpenURL", DISPID_UNKNOWN, DISP_E_UNKNOWNNAME},
    };
    for (const Row& row : rows) {
        // Starts at a value that no row expects, so a result left unset cannot pass.
        HRESULT result = E_FAIL;
        EXPECT_EQ(idOf(row.name, &result), row.id);
        EXPECT_EQ(result, row.result);
    }
}

TEST_F(ScriptBridgeThroughCom, AMemberReadAsAPropertyIsBooleanOneAndCallsNothing) {
    placeClient();
    // DISPATCH_PROPERTYGET alone marks a read. With the method flag as well, Launcher without
    // arguments would be a call.
    const VARIANT read = call(L"Launcher", {}, DISPATCH_PROPERTYGET);
    EXPECT_EQ(V_VT(&read), VT_BOOL);
    // The value is 1, not the usual VARIANT_TRUE, which is -1.
    EXPECT_EQ(V_BOOL(&read), 1);
    EXPECT_TRUE(desktop.messageBoxes.empty());
    // Closing is posted to the loop, so a close asked for by mistake would show up only after the
    // loop has run.
    desktop.fakeLoop().runPending();
    EXPECT_EQ(closes, 0);
    const VARIANT browser = call(L"CB_IsOurCustomBrowser", {});
    EXPECT_EQ(V_VT(&browser), VT_BOOL);
    EXPECT_EQ(V_BOOL(&browser), 1);
}

TEST_F(ScriptBridgeThroughCom, LauncherWithOneArgumentStartsTheSignedClientWithIt) {
    placeClient();
    call(L"Launcher", {{L"token=abc,zone=3"}});
    // The bridge puts pid=0 in front of the page's text. The commas do not split it: the client
    // received a single argument and wrote a single line.
    EXPECT_EQ(clientArguments(), "pid=0,token=abc,zone=3\n");
    desktop.fakeLoop().runPending();
    EXPECT_EQ(closes, 1);
}

TEST_F(ScriptBridgeThroughCom, LauncherWithThreeArgumentsStartsTheClientWithTheLogin) {
    placeClient();
    call(L"Launcher", {{L"u1"}, {L"42", true}, {L"web"}});
    // Three arguments become ID, Key and source in that order, which holds only if the reversed
    // block is read back correctly; the integer 42 arrives as text.
    EXPECT_EQ(clientArguments(), "ID=u1,Key=42,pid=0,source=web\n");
}

TEST_F(ScriptBridgeThroughCom, AWrongArgumentCountShowsTheErrorAndStartsNothing) {
    placeClient();
    // Two arguments match neither the one-argument nor the three-argument form.
    call(L"Launcher", {{L"a"}, {L"b"}});
    ASSERT_EQ(desktop.messageBoxes.size(), 1u);
    EXPECT_EQ(desktop.messageBoxes[0].caption, "错误");
    EXPECT_EQ(desktop.messageBoxes[0].text, "参数错误");
    desktop.fakeLoop().runPending();
    // The launcher closes after the error too, just as it does after a start.
    EXPECT_EQ(closes, 1);
    // Gives a client started by mistake time to write its file before the check that there is
    // none.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_FALSE(std::filesystem::exists(dir.file("app/client_args.txt")));
}

TEST_F(ScriptBridgeThroughCom, AnUnsignedClientIsNotStarted) {
    // The same steps as the one-argument start, with only the signature left out.
    placeClient(false);
    call(L"Launcher", {{L"abc"}});
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_FALSE(std::filesystem::exists(dir.file("app/client_args.txt")));
}

// The page has gone to another origin (a link, a redirect, an injected
// page) by the time its script calls: the call reaches nothing, and the
// control hands such a document no window.external at all.
TEST_F(ScriptBridgeThroughCom, ADocumentOfAnotherOriginReachesNothing) {
    placeClient();
    // The addresses differ from the allowed origin in turn by port, by scheme, by a real host that
    // stands after the @, and by not being a web address.
    for (const char* other : {"http://127.0.0.1:2/page.html", "https://127.0.0.1:1/page.html",
                              "http://127.0.0.1:1@evil.example/", "file:///C:/page.html"}) {
        documentUrl = other;
        const VARIANT read = call(L"CB_IsOurCustomBrowser", {}, DISPATCH_PROPERTYGET);
        EXPECT_EQ(V_VT(&read), VT_EMPTY) << other;
        call(L"Launcher", {{L"evil"}});
        // Two arguments would bring up the error box if the call got through, so the empty message
        // box list below covers this path as well.
        call(L"Launcher", {{L"a"}, {L"b"}});
        call(L"openURL", {{L"https://example.com/"}});
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_FALSE(std::filesystem::exists(dir.file("app/client_args.txt")));
    EXPECT_TRUE(desktop.messageBoxes.empty());
    EXPECT_TRUE(desktop.openedUrls.empty());
    desktop.fakeLoop().runPending();
    EXPECT_EQ(closes, 0);

    // The site is what the control asks for window.external. It shares the page's events and the
    // same address lambda.
    platform::win32::BrowserSite site(nullptr, *maker.made->eventsOfViews.front(),
                                      [this] { return documentUrl; });
    IDispatch* external = nullptr;
    EXPECT_EQ(site.GetExternal(&external), S_FALSE);
    EXPECT_EQ(external, nullptr);
    // Only the path differs from the launcher's page, so the same site object now hands out the
    // bridge: the address is looked at on each request, not once at construction.
    documentUrl = "http://127.0.0.1:1/other.html";
    ASSERT_EQ(site.GetExternal(&external), S_OK);
    EXPECT_NE(external, nullptr);
    // GetExternal hands over a reference that the caller has to release.
    external->Release();
}

TEST_F(ScriptBridgeThroughCom, OpenUrlHandsOnlyWebAddressesToTheDesktop) {
    struct Row {
        const wchar_t* url;
        bool opened;
    };
    const Row rows[] = {{L"http://127.0.0.1:1/a", true},
                        {L"https://example.com/", true},
                        {L"file:///C:/Windows/win.ini", false},
                        {L"javascript:alert(1)", false},
                        {L"C:\\Windows\\notepad.exe", false}};
    for (const Row& row : rows) {
        // Cleared for each row, so the count below belongs to that row's address alone.
        desktop.openedUrls.clear();
        call(L"openURL", {{row.url}});
        EXPECT_EQ(desktop.openedUrls.size(), row.opened ? 1u : 0u)
            << std::string(row.url, row.url + std::wcslen(row.url));
    }
}

}  // namespace
