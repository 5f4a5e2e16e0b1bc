/*
 * Fills a settings record from one INI section, with the process environment taking precedence key
 * by key. Each value comes through settingValue, and the two file paths also pass through
 * pathSetting, which anchors relative ones. No error is reported: a file that does not open leaves
 * the INI empty, and a text value found nowhere is the empty string.
 */
#include "base/deployment_settings.h"

#include <cstdlib>

#include "base/ini_file.h"
#include "base/paths.h"
#include "base/vfile.h"

namespace {

std::string settingValue(const IniFile& ini, const char* key) {
    std::string variable = "VELA_";
    for (const char* c = key; *c; ++c) {
        variable.push_back(static_cast<char>(*c >= 'a' && *c <= 'z' ? *c - 'a' + 'A' : *c));
    }
    // A variable that is set but empty still wins, so it can blank out a value from the file.
    if (const char* overridden = std::getenv(variable.c_str())) {
        return overridden;
    }
    return ini.get("deployment", key);
}

bool isAbsolute(const std::string& path) {
    return !path.empty() &&
           (path[0] == '/' || path[0] == '\\' || (path.size() > 1 && path[1] == ':'));
}

std::string folderOf(const std::string& path) {
    // The separator is kept: "conf/settings.ini" gives "conf/". A bare file name gives an empty
    // folder, and paths joined to it stay relative to the working directory.
    size_t at = path.find_last_of("/\\");
    return at == std::string::npos ? std::string() : path.substr(0, at + 1);
}

// A relative path is taken from the settings file's folder.
std::string pathSetting(const IniFile& ini, const char* key, const std::string& iniPath) {
    std::string path = settingValue(ini, key);
    // An empty path stays empty, since joining the folder would make an unset key look set. A
    // relative path from the environment is joined to the same folder.
    return path.empty() || isAbsolute(path) ? path : folderOf(iniPath) + path;
}

}  // namespace

DeploymentSettings loadDeploymentSettings(const std::string& iniPath) {
    IniFile ini;
    VFile file;
    if (file.open(iniPath, VFile::kRead)) {
        RefPtr<MemStream> contents = file.readAll();
        ini.parse(contents.get());
    }
    DeploymentSettings settings;
    settings.contentServerHost = settingValue(ini, "content_server_host");
    settings.publisherKey = pathSetting(ini, "publisher_key", iniPath);
    settings.newsPageUrl = settingValue(ini, "news_page_url");
    settings.analyticsEndpoint = settingValue(ini, "analytics_endpoint");
    settings.analyticsAppKey = settingValue(ini, "analytics_app_key");
    settings.analyticsSecret = settingValue(ini, "analytics_secret");
    settings.officialSiteHost = settingValue(ini, "official_site_host");
    settings.partnerLoginHost = settingValue(ini, "partner_login_host");
    settings.bridgeOrigins = settingValue(ini, "bridge_origins");
    settings.caFile = pathSetting(ini, "ca_file", iniPath);
    settings.proxy = settingValue(ini, "proxy");
    settings.requireSignedMetadata = settingValue(ini, "require_signed_metadata") == "1";
    settings.verifyFiles = settingValue(ini, "verify_files") == "1";
    const std::string parallel = settingValue(ini, "parallel_fetches");
    const long fetches = std::strtol(parallel.c_str(), nullptr, 10);
    // strtol alone would read "12x" as 12, so text with other characters is refused. Empty text
    // parses as 0 and fails the lower bound, while an overflowing number becomes LONG_MAX and
    // fails the upper one; the default then stands.
    if (parallel.find_first_not_of(" 0123456789") == std::string::npos && fetches >= 1 &&
        fetches <= static_cast<long>(DeploymentSettings::kMaxParallelFetches)) {
        settings.parallelFetches = static_cast<uint32_t>(fetches);
    }
    return settings;
}

DeploymentSettings loadDeploymentSettings() {
    return loadDeploymentSettings(programFolder() + "settings.ini");
}
