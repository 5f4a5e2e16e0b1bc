/*
 * Decides whether a configuration or manifest from the content server may be used, judging it by
 * the signed statement that lies beside it. acceptChannelMetadata runs the whole path: it reads
 * the folder's last serial and the clock, fetches the signature, has checkChannelSignature judge,
 * then logs a refusal or records the new serial. The serial file in the local folder is the state
 * that carries over from one run to the next. Publishers build the same statement through
 * channelStatementText, so the field names there and in readChannelStatement must stay in step.
 */
#include "engine/channel_signature.h"

#include <cstdio>
#include <ctime>

#include "base/log.h"
#include "base/vfile.h"
#include "net/vhttp.h"
#include "platform/code_signature.h"

namespace {

constexpr char kKind[] = "channel-metadata";
constexpr int32_t kSignatureTimeoutMs = 5000;
constexpr uint32_t kSignatureAttempts = 10;
constexpr size_t kMaxDigits = 19;  // every such number fits in 63 bits

// Plain decimal digits only: no sign, no blanks, no leading zeros.
std::optional<uint64_t> readDecimal(const std::string& text) {
    // "0" passes but "007" does not, so each number has exactly one accepted spelling.
    if (text.empty() || text.size() > kMaxDigits || (text.size() > 1 && text[0] == '0')) {
        return std::nullopt;
    }
    uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        value = value * 10 + static_cast<uint64_t>(c - '0');
    }
    return value;
}

// File and channel must each be a single path component, because statementPlace joins them with
// "/" and the result is compared with the path on the server.
bool isPlainName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\\') == std::string::npos;
}

bool endsWith(const std::string& text, const std::string& tail) {
    // The size test comes first because the subtraction would wrap around for a text shorter than
    // the tail.
    return text.size() >= tail.size() &&
           text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

std::string fetchSignature(VHttp& http, const std::string& host, const std::string& path) {
    RefPtr<MemStream> text = http.requestDocument(host, path + kSignatureSuffix,
                                                  kSignatureTimeoutMs, kSignatureAttempts);
    // A signature that could not be fetched becomes an empty text, which checkChannelSignature
    // reports as kUnsigned like any other missing signature.
    return text ? std::string(text->data(), text->size()) : std::string();
}

void logRefusal(MetadataCheck check, const std::string& path, uint64_t accepted) {
    switch (check) {
        case MetadataCheck::kUnsigned:
            log(RES, ERR, "Metadata %s refused: no valid signature", path.c_str());
            break;
        case MetadataCheck::kReplayed:
            log(RES, ERR, "Metadata %s refused: older than serial %llu accepted before",
                path.c_str(), static_cast<unsigned long long>(accepted));
            break;
        case MetadataCheck::kExpired:
            log(RES, ERR, "Metadata %s refused: signature expired", path.c_str());
            break;
        case MetadataCheck::kAccepted:
            break;
    }
}

}  // namespace

std::string channelStatementText(const ChannelStatement& statement) {
    platform::StatementFields fields = {
        {"kind", kKind}, {"file", statement.file}, {"channel", statement.channel}};
    // A configuration belongs to no version, so its statement has no version line at all. The
    // order of the fields is part of the text that gets signed.
    if (!statement.version.empty()) {
        fields.emplace_back("version", statement.version);
    }
    fields.emplace_back("serial", std::to_string(statement.serial));
    fields.emplace_back("expires", std::to_string(statement.expires));
    fields.emplace_back("sha256", statement.sha256);
    return platform::statementText(fields);
}

std::optional<ChannelStatement> readChannelStatement(const platform::SignedStatement& signedText) {
    ChannelStatement statement;
    statement.file = signedText.value("file");
    statement.channel = signedText.value("channel");
    statement.version = signedText.value("version");
    statement.sha256 = signedText.value("sha256");
    std::optional<uint64_t> serial = readDecimal(signedText.value("serial"));
    std::optional<uint64_t> expires = readDecimal(signedText.value("expires"));
    // Only the length of the digest is tested here; 64 characters that are no digest fail later,
    // when checkChannelSignature compares them with the digest of the body.
    if (signedText.value("kind") != kKind || !isPlainName(statement.file) ||
        !isPlainName(statement.channel) || statement.sha256.size() != 64 || !serial || !expires) {
        return std::nullopt;
    }
    // A version id may hold "/" (a deeper version folder), never a step up.
    if (!statement.version.empty() &&
        (statement.version.find("..") != std::string::npos || statement.version.front() == '/' ||
         statement.version.back() == '/')) {
        return std::nullopt;
    }
    statement.serial = *serial;
    statement.expires = static_cast<int64_t>(*expires);
    return statement;
}

// Gives "Orbis/v7/s3ver.dat" for a manifest and, with an empty version, "Orbis/config.xml".
std::string statementPlace(const ChannelStatement& statement) {
    return statement.channel + "/" +
           (statement.version.empty() ? std::string() : statement.version + "/") + statement.file;
}

MetadataCheck checkChannelSignature(const char* body, size_t size, const std::string& signature,
                                    const MetadataExpectation& expected, uint64_t& serial) {
    std::optional<platform::SignedStatement> signedText =
        platform::parseSignedStatement(signature.data(), signature.size());
    // The signature is verified before any field is interpreted, so the checks below work on
    // values the publisher signed.
    if (!signedText || !platform::verifyStatement(*signedText, expected.publisherKey)) {
        return MetadataCheck::kUnsigned;
    }
    std::optional<ChannelStatement> statement = readChannelStatement(*signedText);
    // The leading "/" makes the match start at a whole folder name: a path ending in
    // "/XOrbis/v7/s3ver.dat" does not match "/Orbis/v7/s3ver.dat". Folders before the channel are
    // left open, since the statement does not name them.
    if (!statement || !endsWith(expected.path, "/" + statementPlace(*statement)) ||
        statement->sha256 != platform::sha256Hex(reinterpret_cast<const uint8_t*>(body), size)) {
        return MetadataCheck::kUnsigned;
    }
    // An equal serial passes, so the current publish can be fetched again: with 20 accepted
    // before, 20 is fine and 19 is refused. This comes before the expiry test, so a statement both
    // older and expired counts as replayed.
    if (statement->serial < expected.acceptedSerial) {
        return MetadataCheck::kReplayed;
    }
    // The expiry second itself already counts as expired.
    if (statement->expires <= expected.now) {
        return MetadataCheck::kExpired;
    }
    serial = statement->serial;
    return MetadataCheck::kAccepted;
}

// Returns 0 when the file is absent or holds no plain decimal number; against 0, no serial counts
// as older. The file name is appended directly, so localRoot must end with a separator.
uint64_t readAcceptedSerial(const std::string& localRoot) {
    VFile file;
    if (!file.open(localRoot + kAcceptedSerialFile, VFile::kRead)) {
        return 0;
    }
    RefPtr<MemStream> text = file.readAll();
    std::string digits = text ? std::string(text->data(), text->size()) : std::string();
    // Drops the one newline that storeAcceptedSerial writes; readDecimal would refuse it.
    if (!digits.empty() && digits.back() == '\n') {
        digits.pop_back();
    }
    return readDecimal(digits).value_or(0);
}

bool storeAcceptedSerial(const std::string& localRoot, uint64_t serial) {
    const std::string path = localRoot + kAcceptedSerialFile;
    const std::string fresh = path + ".new";
    const std::string text = std::to_string(serial) + "\n";
    VFile file;
    // fwrite may only fill the buffer, so the flush is what brings out a write error such as a
    // full disk before the old file is replaced.
    bool written = file.open(fresh, VFile::kCreate) &&
                   std::fwrite(text.data(), 1, text.size(), file.handle) == text.size() &&
                   std::fflush(file.handle) == 0;
    // Closed on both outcomes, and before the move, since Windows can refuse to rename a file that
    // is still open.
    file.close();
    // Windows' rename never replaces a file, so a second serial needs this.
    return written && moveFileReplacing(fresh, path);
}

MetadataCheck acceptChannelMetadata(VHttp& http, const std::string& host, const std::string& path,
                                    const char* body, size_t size, const std::string& localRoot,
                                    const std::string& publisherKey, SerialRecord record) {
    MetadataExpectation expected{path, publisherKey, readAcceptedSerial(localRoot),
                                 static_cast<int64_t>(std::time(nullptr))};
    uint64_t serial = 0;
    const MetadataCheck check =
        checkChannelSignature(body, size, fetchSignature(http, host, path), expected, serial);
    if (check != MetadataCheck::kAccepted) {
        // An unchanged serial is not written again. A failed write is only logged: the metadata
        // stays accepted, and the next run compares against the old serial.
        logRefusal(check, path, expected.acceptedSerial);
    } else if (record == SerialRecord::kRecordWhenAccepted && serial != expected.acceptedSerial &&
               !storeAcceptedSerial(localRoot, serial)) {
        log(RES, ERR, "Write %s%s err", localRoot.c_str(), kAcceptedSerialFile);
    }
    return check;
}

// For refusals only: kAccepted would fall into the default and yield the text for a bad signature.
const char* metadataRefusalText(MetadataCheck check) {
    switch (check) {
        case MetadataCheck::kReplayed:
            return "版本信息已过时，可能遭到篡改，如需帮忙请联系客服";
        case MetadataCheck::kExpired:
            return "版本信息已过期，如需帮忙请联系客服";
        default:
            return "版本信息签名无效，可能遭到篡改，如需帮忙请联系客服";
    }
}

// Groups the results as metadataRefusalText does. A new MetadataCheck value needs a case in both,
// or it is reported as unsigned.
FailureStage metadataFailureStage(MetadataCheck check) {
    switch (check) {
        case MetadataCheck::kReplayed:
            return kMetadataReplayed;
        case MetadataCheck::kExpired:
            return kMetadataExpired;
        default:
            return kMetadataUnsigned;
    }
}
