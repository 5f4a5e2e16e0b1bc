#pragma once

#include <map>
#include <optional>
#include <string>

#include "net/http_url.h"
#include "net/proxy_url.h"
#include "platform/system_proxy.h"

// Which proxy, if any, a request goes through. In order:
// 1. The proxy setting (settings.ini's `proxy`, `vela update --proxy`): a
//    proxy URL for every request, or "none" for none at all, whatever the
//    environment or the system says.
// 2. The environment, by curl's rules: http_proxy for http (only in lower
//    case, since a web server hands HTTP_PROXY to its scripts from a
//    request's "Proxy:" header), https_proxy or HTTPS_PROXY for https, else
//    all_proxy or ALL_PROXY; lower case first. A variable that is set but
//    empty means no proxy.
// 3. The system's own choice (Windows: the user's manual proxy).
// no_proxy (or NO_PROXY) exempts hosts from a proxy of 1 or 2 (see
// no_proxy.h); the system's bypass list exempts hosts from its own proxy.

// Variables by name; a set but empty one is present with an empty value.
using ProxyEnvironment = std::map<std::string, std::string>;

// The variables above as this process's environment has them.
ProxyEnvironment proxyEnvironment();

struct ProxySources {
    std::string setting;
    ProxyEnvironment environment;
    platform::SystemProxy system;
};

struct ProxyRoute {
    std::optional<HttpProxy> proxy;  // nothing: straight to the origin
    // Not empty when the proxy named for the request cannot be used: what
    // named it and why (never its credentials); then there is no proxy.
    std::string problem;
};

ProxyRoute chooseProxy(const ProxySources& sources, const HttpOrigin& origin);

// Why setting cannot serve as the proxy setting; empty when it can.
std::string proxySettingProblem(const std::string& setting);

// The proxy setting for every request of this process from now on; empty
// leaves the choice to the environment and the system. Any thread.
void useProxySetting(const std::string& setting);
// The route for a request to origin from this process's setting,
// environment and system. Any thread.
ProxyRoute proxyRouteFor(const HttpOrigin& origin);
