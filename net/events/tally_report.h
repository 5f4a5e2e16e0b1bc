#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "base/deployment_settings.h"

// The texts of one usage-event upload: the signed token, the one header
// entry and the JSON body.

struct TallySettings {
    std::string endpoint;  // absolute URL of the analytics service's event entry
    std::string appKey;    // sent in clear
    std::string secret;    // mixed into the signature only: never logged, printed or sent
    std::string proxy{};   // the deployment's proxy setting, as net/proxy_choice.h reads it

    static TallySettings fromDeployment(const DeploymentSettings& deployment);
};

struct TallyEvent {
    std::string id;
    std::string value;
};

// What the launcher posts: the id behind "cus_", the value cleaned.
TallyEvent makeTallyEvent(const std::string& id, const std::string& value);
// The value without any '\', '/', '<' or '>'.
std::string cleanEventValue(const std::string& value);

// Decimal SuperFastHash of the adapter address text; "0" for an empty text.
std::string deviceIdOf(const std::string& adapterAddressText);

// Seconds since 1970-01-01 UTC in decimal.
std::string timeStampText(int64_t secondsSinceEpoch);

// Six characters from index 7 of the lower-case hex MD5 of
// appKey + timeStamp + secret.
std::string tallySign(const std::string& appKey, const std::string& timeStamp,
                      const std::string& secret);

// Compact {"AppKey","Sign","TimeStamp"}; nothing when the JSON object cannot
// be built.
std::optional<std::string> tallyToken(const TallySettings& settings, const std::string& timeStamp);

// One header-list entry that forms two lines on the wire: the contentType
// line ends in a bare line feed, then the _TALLY_TOKEN_ line.
std::string tallyHeaderEntry(const std::string& token);

// Facts measured by the upload run itself.
struct TallyFacts {
    std::string deviceId;
    std::string deviceModel;
    std::string timeStamp;
};

// Compact JSON object of string members in ascending name order; nothing when
// it cannot be built.
std::optional<std::string> tallyBody(const TallySettings& settings, const TallyEvent& event,
                                     const TallyFacts& facts);
