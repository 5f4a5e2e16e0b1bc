#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The publisher's side of signed channel metadata (engine/channel_signature.h):
// detached signatures beside config.xml and beside a version's manifest.

struct ChannelSigning {
    std::string privateKey;  // PEM
    std::string channel;     // the channel folder's name as clients reach it
    uint64_t serial = 0;
    int64_t expires = 0;  // seconds since 1970-01-01 UTC
};

// The name of the folder, which clients reach as the channel folder.
std::string channelNameOf(const std::string& channelFolder);

// The serial for the next publish of a channel folder: above the one its
// config.xml.sig holds and never below the clock's seconds, so that a
// channel folder made afresh still outranks what clients have accepted.
uint64_t nextPublishSerial(const std::string& channelFolder, int64_t now);

// Writes path + ".sig" for the file at path, which lies in the channel
// folder (version empty) or in its version folder `version`.
bool writeChannelSignature(const std::string& path, const std::string& version,
                           const ChannelSigning& signing, std::string& error);

// Checks config.xml of a channel folder and the manifest of the version it
// names against their signatures, as a client would (with no serial seen
// before). One line per file in `report`; false when anything fails.
bool verifyChannelFolder(const std::string& channelFolder, const std::string& channel,
                         const std::string& manifestName, const std::string& publicKey, int64_t now,
                         std::vector<std::string>& report);

// "30d", "12h", "90m", "3600s" or plain seconds; false when malformed.
bool parseDuration(const std::string& text, int64_t& seconds);
