/*
 * Turns deployment settings, an event and measured facts into the strings that one upload sends.
 * The time stamp and secret go through the signature into the token, which the header entry then
 * wraps; the body is built separately from the event and the facts. Token and body share one JSON
 * builder, so both get the same member order and the same empty result on failure. No state is
 * kept between calls.
 */
#include "net/events/tally_report.h"

#include <cjson/cJSON.h>
#include <openssl/evp.h>

#include <map>
#include <memory>

#include "base/text.h"
#include "net/events/super_fast_hash.h"

namespace {

struct JsonDeleter {
    void operator()(cJSON* item) const { cJSON_Delete(item); }
};
using JsonPtr = std::unique_ptr<cJSON, JsonDeleter>;

// Printed text comes from cJSON's own allocator, so it must go back through cJSON_free rather than
// delete.
struct JsonTextDeleter {
    void operator()(char* text) const { cJSON_free(text); }
};

// A map keeps the members in ascending byte order of their names, the order
// the service expects. Nothing when any step fails.
std::optional<std::string> compactObject(const std::map<std::string, std::string>& members) {
    JsonPtr root(cJSON_CreateObject());
    if (!root) {
        return std::nullopt;
    }
    for (const auto& [name, value] : members) {
        // cJSON copies both strings and appends the member at the end, so the map's order becomes
        // the printed order.
        if (!cJSON_AddStringToObject(root.get(), name.c_str(), value.c_str())) {
            return std::nullopt;
        }
    }
    std::unique_ptr<char, JsonTextDeleter> printed(cJSON_PrintUnformatted(root.get()));
    if (!printed) {
        return std::nullopt;
    }
    return std::string(printed.get());
}

// Writes the high half of each byte first: 0xe7 gives "e7", and MD5's 16 bytes give 32 digits. An
// empty result means the digest failed.
std::string md5Hex(const std::string& text) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (!EVP_Digest(text.data(), text.size(), digest, &length, EVP_md5(), nullptr)) {
        return {};
    }
    static const char kDigits[] = "0123456789abcdef";
    std::string hex;
    for (unsigned int i = 0; i < length; ++i) {
        hex.push_back(kDigits[digest[i] >> 4]);
        hex.push_back(kDigits[digest[i] & 0xF]);
    }
    return hex;
}

}  // namespace

TallySettings TallySettings::fromDeployment(const DeploymentSettings& deployment) {
    // Filled by position from strings alone: swapping two values would still compile.
    return {deployment.analyticsEndpoint, deployment.analyticsAppKey, deployment.analyticsSecret,
            deployment.proxy};
}

TallyEvent makeTallyEvent(const std::string& id, const std::string& value) {
    return {"cus_" + id, cleanEventValue(value)};
}

std::string cleanEventValue(const std::string& value) {
    std::string cleaned;
    for (char c : value) {
        // Comparing single bytes is enough for UTF-8, whose multi-byte characters contain no ASCII
        // bytes.
        if (c != '\\' && c != '/' && c != '<' && c != '>') {
            cleaned.push_back(c);
        }
    }
    return cleaned;
}

std::string deviceIdOf(const std::string& adapterAddressText) {
    return formatString("%u", superFastHash(adapterAddressText.data(), adapterAddressText.size()));
}

std::string timeStampText(int64_t secondsSinceEpoch) {
    return formatString("%lld", static_cast<long long>(secondsSinceEpoch));
}

std::string tallySign(const std::string& appKey, const std::string& timeStamp,
                      const std::string& secret) {
    std::string digest = md5Hex(appKey + timeStamp + secret);
    // On an empty digest, substr(7, 6) would throw std::out_of_range.
    if (digest.empty()) {
        return {};
    }
    return digest.substr(7, 6);
}

std::optional<std::string> tallyToken(const TallySettings& settings, const std::string& timeStamp) {
    // The stamp sent must be the very string that was signed.
    return compactObject({
        {"AppKey", settings.appKey},
        {"Sign", tallySign(settings.appKey, timeStamp, settings.secret)},
        {"TimeStamp", timeStamp},
    });
}

std::string tallyHeaderEntry(const std::string& token) {
    return "contentType:application/json;charset=utf-8\n_TALLY_TOKEN_:" + token;
}

std::optional<std::string> tallyBody(const TallySettings& settings, const TallyEvent& event,
                                     const TallyFacts& facts) {
    // The map sorts these entries, and would silently drop a repeated name.
    return compactObject({
        {"AccountID", "0"},
        {"AppKey", settings.appKey},
        {"ChannelCode", "10202"},
        {"CreateTime", facts.timeStamp},
        {"DeviceID", facts.deviceId},
        {"DeviceModel", facts.deviceModel},
        {"EventID", event.id},
        {"EventValue", event.value},
        {"Platform", "4"},
        {"ServerID", "0"},
        {"UserID", "0"},
    });
}
