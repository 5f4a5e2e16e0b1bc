/*
 * Tests the settings in a fixed order (server host, publisher key, proxy) and returns at the first
 * problem, so one message comes out even when several settings are wrong.
 */
#include "updater/deployment_check.h"

#include "net/proxy_choice.h"
#include "platform/files.h"
#include "platform/publisher_key.h"

std::string deploymentProblem(const std::string& iniPath, const DeploymentSettings& settings) {
    if (settings.contentServerHost.empty()) {
        // The file is looked for only once the host is empty, which tells a missing file from one
        // that lacks the entry.
        if (platform::entryKind(iniPath) == platform::EntryKind::kMissing) {
            return "no settings file " + iniPath +
                   " (it names content_server_host and publisher_key; see VelaUpdate.exe --help)";
        }
        return iniPath + ": content_server_host is not set in [deployment]";
    }
    if (!settings.publisherKey.empty()) {
        const std::string problem = platform::publisherKeyProblem(settings.publisherKey);
        if (!problem.empty()) {
            return iniPath + ": publisher_key " + settings.publisherKey + ": " + problem;
        }
    }
    const std::string proxyProblem = proxySettingProblem(settings.proxy);
    if (!proxyProblem.empty()) {
        return iniPath + ": proxy: " + proxyProblem;
    }
    return "";
}
