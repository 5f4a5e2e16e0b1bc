/*
 * Answers page script's calls on the launcher object. A name is turned into an id by its place in
 * the name list, and invoke() checks that id, settles the value script sees and hands Launcher,
 * openURL and AppLogin to their own methods. Effects outside the page go through the host, while
 * the bridge itself keeps the closing flag and the last login record.
 */
#include "launcher/web/script_bridge.h"

#include <cjson/cJSON.h>

#include <algorithm>
#include <cstdio>
#include <memory>

#include "base/log.h"
#include "base/parameter_mask.h"

namespace {

std::string formatPid(const char* format, int32_t pid) {
    // The longest result, the one-parameter prefix with an 11-character pid, takes 35 characters,
    // so 64 bytes are enough for both formats used here.
    char text[64];
    std::snprintf(text, sizeof text, format, static_cast<int>(pid));
    return text;
}

// A missing member and one of another type both read as empty, so a numeric is_adult gives "".
std::string stringMember(const cJSON* object, const char* name) {
    const cJSON* item = cJSON_GetObjectItemCaseSensitive(object, name);
    return cJSON_IsString(item) && item->valuestring ? item->valuestring : std::string();
}

// The strings are copied into the record before the JSON tree is freed. The initializers go by
// position and must keep the order of AppLoginRecord's fields.
std::optional<AppLoginRecord> parseAppLogin(const std::string& text) {
    const std::unique_ptr<cJSON, decltype(&cJSON_Delete)> json(
        cJSON_ParseWithLength(text.data(), text.size()), cJSON_Delete);
    if (!cJSON_IsObject(json.get())) {
        return std::nullopt;
    }
    const cJSON* object = json.get();
    return AppLoginRecord{stringMember(object, "uid"),  stringMember(object, "platform"),
                          stringMember(object, "gkey"), stringMember(object, "server_id"),
                          stringMember(object, "time"), stringMember(object, "is_adult"),
                          stringMember(object, "type"), stringMember(object, "callback_info"),
                          stringMember(object, "sign"), stringMember(object, "back_url")};
}

}  // namespace

const std::vector<std::string>& scriptMemberNames() {
    // A name's position plus one is its id, so this order must match ScriptMemberId.
    static const std::vector<std::string> names = {
        "CB_IsOurCustomBrowser",
        "CB_Close",
        "CB_CustomFunction",
        "CB_CustomFunctionWithParams",
        "CB_CustomFunctionAdd",
        "CB_ShowModalDialog",
        "CB_ShowModelessDialog",
        "Launcher",
        "openURL",
        "AppLogin",
    };
    return names;
}

std::vector<std::string> scriptProbeNames() {
    const std::vector<std::string>& names = scriptMemberNames();
    // The last probe's id, 7, doubles as the count of names to take.
    return {names.begin(), names.begin() + kShowModelessDialog};
}

int32_t scriptMemberId(const std::string& name) {
    const std::vector<std::string>& names = scriptMemberNames();
    const auto found = std::find(names.begin(), names.end(), name);
    return found == names.end() ? kUnknownMember : static_cast<int32_t>(found - names.begin()) + 1;
}

std::string clientCommandLineWithParam(int32_t pid, const std::string& paramText) {
    // The page's text is appended rather than formatted, so a "%" in it stays literal and its
    // length is not bound by the buffer.
    return formatPid("app\\VelaClient.exe pid=%d,", pid) + paramText;
}

std::string clientCommandLineWithLogin(int32_t pid, const std::string& id, const std::string& key,
                                       const std::string& source) {
    return "app\\VelaClient.exe ID=" + id + ",Key=" + key + formatPid(",pid=%d,source=", pid) +
           source;
}

std::optional<bool> CImpIDispatch::invoke(int32_t id, uint32_t kind,
                                          const std::vector<std::string>& arguments) {
    log(MAIN, INFO, "CImpIDispatch::Invoke dispIdMember: %d", id);
    if (id < kIsOurCustomBrowser || id > kAppLogin) {
        return std::nullopt;
    }
    std::optional<bool> result;
    // The result is set before any call is carried out, so a Launcher call carrying both bits
    // still gives script true.
    if (kind & kReadAsProperty) {
        result = true;
    }
    if (!(kind & kCallAsMethod)) {
        if (id == kLauncher) {
            logError(MAIN, "APP cArgs: fail");
        } else if (id == kOpenUrl) {
            logError(MAIN, "DISPID_OPENURL cArgs: fail");
        }
        return result;
    }
    switch (id) {
        case kIsOurCustomBrowser:
            result = true;
            break;
        case kLauncher:
            launch(arguments);
            break;
        case kOpenUrl:
            openUrl(arguments);
            break;
        case kAppLogin:
            acceptLogin(arguments);
            break;
        // Ids 2 to 7 can be called but have no effect.
        default:
            break;
    }
    return result;
}

void CImpIDispatch::launch(const std::vector<std::string>& arguments) {
    log(MAIN, INFO, "APP cArgs: %d", static_cast<int>(arguments.size()));
    if (closing_) {
        return;
    }
    // Set before the host is called, so a Launcher call that arrives while the client starts or
    // the message box is open returns at once.
    closing_ = true;
    if (arguments.size() == 1) {
        const std::string commandLine = clientCommandLineWithParam(pid_, arguments[0]);
        // Only the log gets the masked copy; the host receives the full command line.
        log(MAIN, INFO, "dtParam:%s", maskSecretParameters(commandLine).c_str());
        host_.startClient(commandLine);
    } else if (arguments.size() == 3) {
        host_.startClient(
            clientCommandLineWithLogin(pid_, arguments[0], arguments[1], arguments[2]));
    } else {
        host_.showMessage("错误", "参数错误");
    }
    // Reached for every argument count: a wrong count shows the message and then closes the
    // launcher as well.
    host_.closeLauncher();
}

void CImpIDispatch::openUrl(const std::vector<std::string>& arguments) {
    log(MAIN, INFO, "DISPID_OPENURL cArgs: %d", static_cast<int>(arguments.size()));
    if (arguments.size() == 1) {
        host_.openUrl(arguments[0]);
    }
}

void CImpIDispatch::acceptLogin(const std::vector<std::string>& arguments) {
    log(MAIN, INFO, "DISPID_APPLOGIN cArgs: %d", static_cast<int>(arguments.size()));
    if (!arguments.empty()) {
        // Text that is not a JSON object leaves the earlier record in place.
        if (std::optional<AppLoginRecord> record = parseAppLogin(arguments[0])) {
            appLogin_ = std::move(record);
        }
    }
}
