#include "launcher/app/page_proxy.h"

#include "base/text.h"
#include "net/proxy_url.h"

platform::PageProxy pageProxyOf(const std::string& setting) {
    if (equalsNoCase(setting, "none")) {
        return {platform::PageProxy::Mode::kNone, ""};
    }
    std::string problem;
    const std::optional<HttpProxy> proxy =
        setting.empty() ? std::nullopt : parseProxyUrl(setting, problem);
    if (!proxy) {
        return {};
    }
    return {platform::PageProxy::Mode::kNamed, proxy->urlWithCredentials()};
}
