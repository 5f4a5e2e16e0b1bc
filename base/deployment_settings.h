#pragma once

#include <cstdint>
#include <string>

// Values that differ between deployments of the same build: hosts, the
// publisher key, the analytics account. Read from the [deployment] section of
// "settings.ini" in the program's folder; an environment variable VELA_<KEY>
// (the key in upper case) overrides each one. The analytics secret is never
// logged or printed.
struct DeploymentSettings {
    std::string contentServerHost;  // content_server_host
    std::string publisherKey;       // publisher_key: path of a PEM public key, made absolute
    std::string newsPageUrl;        // news_page_url
    std::string analyticsEndpoint;  // analytics_endpoint
    std::string analyticsAppKey;    // analytics_app_key
    std::string analyticsSecret;    // analytics_secret
    std::string officialSiteHost;   // official_site_host
    std::string partnerLoginHost;   // partner_login_host
    // bridge_origins: comma-separated origins (such as
    // "https://login.example.com, http://127.0.0.1:8080") whose top-level
    // pages may use the launcher's window.external, besides those of the
    // pages the launcher opens itself.
    std::string bridgeOrigins;
    // ca_file: path of a PEM file of a private certificate authority that
    // HTTPS servers may also lead to, made absolute; empty for none.
    std::string caFile;
    // proxy: the proxy of every request, as "[http://][user:password@]host[:port]",
    // or "none" for no proxy whatever the environment or the system says;
    // empty leaves the choice to them (net/proxy_choice.h).
    std::string proxy;
    // require_signed_metadata = 1: channel configurations and manifests
    // need the publisher's signature (engine/channel_signature.h).
    bool requireSignedMetadata = false;
    // verify_files = 1: every update reads and hashes every file it checks,
    // whatever the engine remembers of the files.
    bool verifyFiles = false;
    // parallel_fetches: how many items the update engine fetches at once in
    // its last phase, 1 to kMaxParallelFetches; anything else gives the default.
    uint32_t parallelFetches = kDefaultParallelFetches;

    static constexpr uint32_t kDefaultParallelFetches = 6;
    static constexpr uint32_t kMaxParallelFetches = 64;
};

// A missing file gives empty values (then only the environment counts).
// A relative publisher_key is taken relative to the folder of iniPath.
DeploymentSettings loadDeploymentSettings(const std::string& iniPath);
// programFolder() + "settings.ini"
DeploymentSettings loadDeploymentSettings();
