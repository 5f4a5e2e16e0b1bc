#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "engine/update_messages.h"
#include "platform/code_signature_statement.h"

class VHttp;

// Signed channel metadata. Beside config.xml and beside each version's
// manifest the publisher puts a detached signature, the file's name plus
// ".sig": a signed statement (platform/code_signature_statement.h) of
//
//   kind: channel-metadata
//   file: config.xml | the manifest's name
//   channel: the name of the channel folder
//   version: the version folder (manifests only)
//   serial: the publish serial, growing with every publish
//   expires: seconds since 1970-01-01 UTC
//   sha256: the digest of the file's bytes
//
// Where a deployment requires signed metadata, a configuration or manifest
// is used only when its signature is valid, it names the place it was
// fetched from, its serial is not lower than the last one accepted for the
// local folder, and it has not expired. The accepted serial is kept in the
// local folder, in kAcceptedSerialFile.
inline constexpr char kSignatureSuffix[] = ".sig";
inline constexpr char kAcceptedSerialFile[] = "channel.serial";

struct ChannelStatement {
    std::string file;
    std::string channel;
    std::string version;  // empty for config.xml
    uint64_t serial = 0;
    int64_t expires = 0;
    std::string sha256;
};

// The statement text a publisher signs; empty when a value cannot stand in
// a statement.
std::string channelStatementText(const ChannelStatement& statement);

// The channel facts of a statement whose signature has been checked;
// nothing when it is no channel statement or a value is malformed.
std::optional<ChannelStatement> readChannelStatement(const platform::SignedStatement& statement);

// Where the file lies relative to the content server's root, as the
// statement says: "channel/config.xml" or "channel/version/manifest".
std::string statementPlace(const ChannelStatement& statement);

enum class MetadataCheck { kAccepted, kUnsigned, kReplayed, kExpired };

struct MetadataExpectation {
    std::string path;  // the file's path on the server, from the root
    std::string publisherKey;
    uint64_t acceptedSerial = 0;  // the last serial accepted for the folder
    int64_t now = 0;              // seconds since 1970-01-01 UTC
};

// Checks a fetched file against its signature text (empty when none came).
// `serial` is set on acceptance.
MetadataCheck checkChannelSignature(const char* body, size_t size, const std::string& signature,
                                    const MetadataExpectation& expected, uint64_t& serial);

uint64_t readAcceptedSerial(const std::string& localRoot);
// Written whole under a new name first, so a crash leaves the old serial.
bool storeAcceptedSerial(const std::string& localRoot, uint64_t serial);

// A configuration names a version but changes nothing in the folder; the
// serial is recorded when the manifest of that publish is accepted, so a
// run refused at its manifest leaves the folder as it was.
enum class SerialRecord { kCheckOnly, kRecordWhenAccepted };

// For the programs: fetches the signature beside the file just fetched from
// host + path and checks it against the folder's accepted serial and the
// clock. A refusal is logged (RES, ERR).
MetadataCheck acceptChannelMetadata(VHttp& http, const std::string& host, const std::string& path,
                                    const char* body, size_t size, const std::string& localRoot,
                                    const std::string& publisherKey, SerialRecord record);

// What a refusal tells the user, and how the engine reports it.
const char* metadataRefusalText(MetadataCheck check);
FailureStage metadataFailureStage(MetadataCheck check);
