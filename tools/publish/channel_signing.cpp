/*
 * Signs the metadata files of a channel folder and checks such signatures again. Signing reads the
 * finished file, puts its hash into a statement with channel, version, serial and expiry, and
 * writes the signed text beside it. Checking starts at config.xml, takes the version from it, and
 * goes on to that version's manifest and, if present, its chunk index. The serial and expiry come
 * from the caller, for which nextPublishSerial and parseDuration do the arithmetic.
 */
#include "tools/publish/channel_signing.h"

#include <algorithm>
#include <filesystem>

#include "base/paths.h"
#include "engine/channel_config.h"
#include "engine/channel_signature.h"
#include "engine/chunk_index.h"
#include "platform/code_signature.h"
#include "platform/code_signing.h"
#include "tools/publish/file_bytes.h"

namespace {

constexpr char kChannelConfigName[] = "config.xml";

std::string fileNameOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool readText(const std::string& path, std::string& text) {
    std::vector<uint8_t> bytes;
    if (!readFileBytes(path, bytes)) {
        return false;
    }
    text.assign(bytes.begin(), bytes.end());
    return true;
}

// One file against its signature: a line for the report, true when valid.
bool verifyOne(const std::string& path, const std::string& place, const std::string& publicKey,
               int64_t now, std::vector<std::string>& report) {
    std::string body;
    std::string signature;
    if (!readText(path, body)) {
        report.push_back(path + ": cannot read");
        return false;
    }
    if (!readText(path + kSignatureSuffix, signature)) {
        report.push_back(path + ": no signature (" + fileNameOf(path) + kSignatureSuffix + ")");
        return false;
    }
    uint64_t serial = 0;
    // The signature is checked for the file's place in the channel as well as for its bytes. The 0
    // stands for the last serial seen, as this check remembers none.
    switch (checkChannelSignature(body.data(), body.size(), signature,
                                  {"/" + place, publicKey, 0, now}, serial)) {
        case MetadataCheck::kAccepted:
            report.push_back(path + ": valid signature, serial " + std::to_string(serial));
            return true;
        case MetadataCheck::kExpired:
            report.push_back(path + ": signature expired");
            return false;
        // All other outcomes share one message, so the report does not tell a wrong key from a
        // wrong place or changed bytes.
        default:
            report.push_back(path + ": no valid signature by " + publicKey + " for " + place);
            return false;
    }
}

}  // namespace

std::string channelNameOf(const std::string& channelFolder) {
    std::filesystem::path folder = std::filesystem::path(channelFolder).lexically_normal();
    // The normal form of "out/live/" keeps its final slash and has an empty file name; its parent
    // path is "out/live", which gives "live".
    if (!folder.has_filename()) {  // given with a trailing "/"
        folder = folder.parent_path();
    }
    return folder.filename().string();
}

// A signature that is absent or cannot be parsed leaves previous at 0, and the clock then decides.
// With 500 stored, a clock at 400 gives 501 and one at 900 gives 900.
uint64_t nextPublishSerial(const std::string& channelFolder, int64_t now) {
    uint64_t previous = 0;
    std::string text;
    if (readText(channelFolder + "/" + kChannelConfigName + kSignatureSuffix, text)) {
        if (auto statement = platform::parseSignedStatement(text.data(), text.size())) {
            if (auto facts = readChannelStatement(*statement)) {
                previous = facts->serial;
            }
        }
    }
    // A negative clock is raised to 0 before the cast, which would otherwise turn it into a huge
    // serial.
    return std::max(previous + 1, static_cast<uint64_t>(std::max<int64_t>(now, 0)));
}

// Call this once the file has its final content: the statement holds the hash of the bytes read
// here, so a later change to the file makes the signature invalid.
bool writeChannelSignature(const std::string& path, const std::string& version,
                           const ChannelSigning& signing, std::string& error) {
    std::vector<uint8_t> bytes;
    if (!readFileBytes(path, bytes)) {
        error = "cannot read " + path + " to sign it";
        return false;
    }
    ChannelStatement statement{fileNameOf(path), signing.channel,
                               version,          signing.serial,
                               signing.expires,  platform::sha256Hex(bytes.data(), bytes.size())};
    const std::string text = channelStatementText(statement);
    // Empty text is how channelStatementText refuses a statement.
    if (text.empty()) {
        error = "the channel name \"" + signing.channel + "\" cannot stand in a signature";
        return false;
    }
    std::string signedText;
    if (!platform::signStatement(text, signing.privateKey, signedText, error)) {
        return false;
    }
    if (!replaceFileBytes(path + kSignatureSuffix, signedText)) {
        error = "cannot write " + path + kSignatureSuffix;
        return false;
    }
    return true;
}

bool verifyChannelFolder(const std::string& channelFolder, const std::string& channel,
                         const std::string& manifestName, const std::string& publicKey, int64_t now,
                         std::vector<std::string>& report) {
    const std::string configPath = channelFolder + "/" + kChannelConfigName;
    // A bad signature here does not end the check, so that the report covers the manifest too.
    bool valid = verifyOne(configPath, channel + "/" + kChannelConfigName, publicKey, now, report);
    std::string config;
    std::string versionId;
    // Without a version there is no manifest path to go on with.
    if (!readText(configPath, config) ||
        !readChannelVersion(config.data(), config.size(), versionId)) {
        report.push_back(configPath + ": names no version");
        return false;
    }
    // The place uses the channel name that clients see, the path uses the local folder; the two
    // names may differ.
    const std::string manifestPlace = channel + "/" + versionId + "/" + manifestName;
    const std::string manifestPath = channelFolder + "/" + versionId + "/" + manifestName;
    // verifyOne stands before the && so that it runs, and adds its line to the report, even when
    // an earlier file has failed. The chunk index below keeps the same order.
    valid = verifyOne(manifestPath, manifestPlace, publicKey, now, report) && valid;
    // Clients check the chunk index like the manifest, where there is one.
    if (fileExists(manifestPath + kChunkIndexSuffix)) {
        valid = verifyOne(manifestPath + kChunkIndexSuffix, manifestPlace + kChunkIndexSuffix,
                          publicKey, now, report) &&
                valid;
    }
    return valid;
}

bool parseDuration(const std::string& text, int64_t& seconds) {
    // Twelve characters hold at most 11 digits and a unit, or 12 plain digits, so neither
    // std::stoll nor the multiplication by 86400 can overflow.
    if (text.empty() || text.size() > 12) {
        return false;
    }
    int64_t unit = 1;
    std::string digits = text;
    switch (text.back()) {
        case 'd':
            unit = 86400;
            break;
        case 'h':
            unit = 3600;
            break;
        case 'm':
            unit = 60;
            break;
        case 's':
            break;
        default:
            // Plain seconds get a unit too, so that the pop_back below can drop one character in
            // every case: "90" becomes "90s" and then "90" again. An unknown unit survives this,
            // as "12x" does, and fails the digit test.
            digits.push_back('s');
    }
    digits.pop_back();
    // The test for empty digits catches a lone "d": std::all_of accepts an empty range, and
    // std::stoll would throw on it. Signs and spaces fail as well, and seconds is written only on
    // success.
    if (digits.empty() ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return false;
    }
    seconds = std::stoll(digits) * unit;
    return true;
}
