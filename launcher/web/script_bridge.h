#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The object page script reaches as window.external. Pages use it to detect
// the launcher, to start the game with their login data and to open web
// addresses in the desktop's browser. Everything here runs on the UI thread;
// the page view forwards each call from script to invoke().

// What the bridge's members do to the world outside the page.
class ScriptBridgeHost {
  public:
    // commandLine's first token names the client, relative to the current folder.
    virtual void startClient(const std::string& commandLine) = 0;
    // Ends the launcher by destroying its main window.
    virtual void closeLauncher() = 0;
    // A message box without owner, an OK button and no icon.
    virtual void showMessage(const std::string& caption, const std::string& text) = 0;
    // Hands a web address to the desktop's browser.
    virtual void openUrl(const std::string& url) = 0;

  protected:
    ~ScriptBridgeHost() = default;
};

// Member ids, in lookup order.
enum ScriptMemberId : int32_t {
    kUnknownMember = -1,
    kIsOurCustomBrowser = 1,
    kClose = 2,
    kCustomFunction = 3,
    kCustomFunctionWithParams = 4,
    kCustomFunctionAdd = 5,
    kShowModalDialog = 6,
    kShowModelessDialog = 7,
    kLauncher = 8,
    kOpenUrl = 9,
    kAppLogin = 10,
};

// How script reached a member; a call usually carries both bits.
enum ScriptCallKind : uint32_t {
    kCallAsMethod = 1,
    kReadAsProperty = 2,
};

// The member names in id order, index 0 being id 1.
const std::vector<std::string>& scriptMemberNames();

// The members pages only read to learn where they run (ids 1 to 7).
std::vector<std::string> scriptProbeNames();

// Case-sensitive, byte for byte; kUnknownMember for any other name.
int32_t scriptMemberId(const std::string& name);

// The record a login page hands over; kept for pages to come, read by no one.
struct AppLoginRecord {
    std::string uid;
    std::string platform;
    std::string gkey;
    std::string serverId;
    std::string time;
    std::string isAdult;
    std::string type;
    std::string callbackInfo;
    std::string sign;
    std::string backUrl;
};

// The game client's command lines; `pid` is the edition's.
std::string clientCommandLineWithParam(int32_t pid, const std::string& paramText);
std::string clientCommandLineWithLogin(int32_t pid, const std::string& id, const std::string& key,
                                       const std::string& source);

class CImpIDispatch {
  public:
    CImpIDispatch(ScriptBridgeHost& host, int32_t pid) : host_(host), pid_(pid) {}

    // arguments in the order the script wrote them. The result is the value
    // script sees: true for any member read as a property and for
    // CB_IsOurCustomBrowser, nothing otherwise.
    std::optional<bool> invoke(int32_t id, uint32_t kind,
                               const std::vector<std::string>& arguments);

    // The last well-formed AppLogin record.
    const std::optional<AppLoginRecord>& appLogin() const { return appLogin_; }

  private:
    void launch(const std::vector<std::string>& arguments);
    void openUrl(const std::vector<std::string>& arguments);
    void acceptLogin(const std::vector<std::string>& arguments);

    ScriptBridgeHost& host_;
    int32_t pid_;
    // Set by the first Launcher call: the launcher is on its way out, and
    // a second call must not start a second client.
    bool closing_ = false;
    std::optional<AppLoginRecord> appLogin_;
};
