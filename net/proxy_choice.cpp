/*
 * Works out whether a request goes direct or through a proxy, and which one. proxyRouteFor gathers
 * the process-wide setting, the environment and the system's settings into ProxySources;
 * chooseProxy then decides from these alone, taking the first source that has something to say. A
 * route without a proxy means direct, unless its problem text says that the proxy's URL could not
 * be used.
 */
#include "net/proxy_choice.h"

#include <cstdlib>
#include <mutex>

#include "base/text.h"
#include "net/no_proxy.h"
#include "net/system_proxy_rules.h"

namespace {

// The variables that proxyEnvironment copies; a name missing here is invisible to chooseProxy.
// HTTP_PROXY in capitals is not among them and so has no effect.
const char* const kVariables[] = {"http_proxy", "https_proxy", "HTTPS_PROXY", "all_proxy",
                                  "ALL_PROXY",  "no_proxy",    "NO_PROXY"};

// The first of the names that is set.
const std::string* firstSet(const ProxyEnvironment& environment,
                            std::initializer_list<const char*> names) {
    for (const char* name : names) {
        auto found = environment.find(name);
        // A variable that is set but empty counts as found, which lets an empty value hide the
        // names after it.
        if (found != environment.end()) {
            return &found->second;
        }
    }
    return nullptr;
}

// The source goes into the problem text so that the user can tell which setting to correct.
ProxyRoute routeThrough(const std::string& url, const std::string& source) {
    ProxyRoute route;
    std::string problem;
    route.proxy = parseProxyUrl(url, problem);
    if (!route.proxy) {
        route.problem = "the proxy of " + source + ": " + problem;
    }
    return route;
}

// The mutex covers only the setting. The system's answer is written once under systemRead and only
// read after that.
struct ProcessProxy {
    std::mutex mutex;
    std::string setting;  // guarded by mutex
    std::once_flag systemRead;
    platform::SystemProxy system;  // once systemRead
};

ProcessProxy& processProxy() {
    // Built on first use, which the language makes safe even when several threads arrive together.
    static ProcessProxy state;
    return state;
}

}  // namespace

ProxyEnvironment proxyEnvironment() {
    ProxyEnvironment environment;
    for (const char* name : kVariables) {
        if (const char* value = std::getenv(name)) {
            environment[name] = value;
        }
    }
    return environment;
}

// The order is the setting, the variable for the origin's scheme, all_proxy, then the system. The
// exemption list from the environment applies to the first three, while the system's proxy has a
// bypass list of its own.
ProxyRoute chooseProxy(const ProxySources& sources, const HttpOrigin& origin) {
    const std::string host = origin.host();
    const std::string* noProxy = firstSet(sources.environment, {"no_proxy", "NO_PROXY"});
    const bool exempt = noProxy && noProxyMatches(*noProxy, host);
    // "none" in any letter case means direct and keeps the later sources from being asked.
    if (equalsNoCase(sources.setting, "none")) {
        return {};
    }
    if (!sources.setting.empty()) {
        return exempt ? ProxyRoute{} : routeThrough(sources.setting, "the proxy setting");
    }
    const std::string* variable =
        origin.secure ? firstSet(sources.environment, {"https_proxy", "HTTPS_PROXY"})
                      : firstSet(sources.environment, {"http_proxy"});
    std::string variableName = origin.secure ? "https_proxy" : "http_proxy";
    if (!variable) {
        variable = firstSet(sources.environment, {"all_proxy", "ALL_PROXY"});
        variableName = "all_proxy";
    }
    if (variable) {
        // An empty variable means direct. With https_proxy set to "" a secure origin uses neither
        // all_proxy nor the system's proxy.
        return exempt || variable->empty() ? ProxyRoute{} : routeThrough(*variable, variableName);
    }
    const std::string server = systemProxyServer(sources.system.servers, origin.secure);
    if (server.empty() || systemProxyBypasses(sources.system.bypass, host)) {
        return {};
    }
    return routeThrough(server, "the system's proxy settings");
}

std::string proxySettingProblem(const std::string& setting) {
    std::string problem;
    // The order matters: parseProxyUrl runs last and fills problem only for a setting that is
    // neither empty nor "none".
    if (setting.empty() || equalsNoCase(setting, "none") || parseProxyUrl(setting, problem)) {
        return "";
    }
    return problem;
}

void useProxySetting(const std::string& setting) {
    ProcessProxy& state = processProxy();
    std::lock_guard<std::mutex> lock(state.mutex);
    // Takes effect for routes asked for from now on; those already returned stay as they are.
    state.setting = setting;
}

ProxyRoute proxyRouteFor(const HttpOrigin& origin) {
    ProcessProxy& state = processProxy();
    ProxySources sources;
    {
        // Held only for the copy, so reading the environment and the system's settings does not
        // block other threads.
        std::lock_guard<std::mutex> lock(state.mutex);
        sources.setting = state.setting;
    }
    sources.environment = proxyEnvironment();
    // With a setting present, chooseProxy returns before it looks at the system's part, so that
    // part can stay empty.
    if (sources.setting.empty()) {
        // The system is asked once: on Windows the answer costs a registry read.
        std::call_once(state.systemRead, [&state] { state.system = platform::userSystemProxy(); });
        // Needs no lock, because call_once returns only after the one write is complete. Later
        // changes to the system's settings are not noticed while the process runs.
        sources.system = state.system;
    }
    return chooseProxy(sources, origin);
}
