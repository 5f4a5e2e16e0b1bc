#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/publish/item_layout.h"

struct PublishOptions {
    std::string buildFolder;
    std::string channelFolder;
    std::string versionId;
    // An earlier version folder of the channel: items whose installed bytes
    // did not change keep their version number from there.
    std::string previousVersionFolder;
    // Private key (PEM) for the files to sign and for the signatures beside
    // config.xml and the manifest (tools/publish/channel_signing.h).
    std::string signingKey;
    // The channel as clients reach it: the channel folder's name unless set.
    std::string channelName;
    int64_t now = 0;                          // seconds since 1970-01-01 UTC
    int64_t signaturesLast = 30 * 24 * 3600;  // seconds from now until they expire
    LayoutRules rules;                        // rules.manifestName: "s3ver.dat" unless set
    unsigned workers = 1;
    // Cut the larger items into the channel's chunk store and write the
    // version's chunk index (engine/chunk_index.h), so that clients fetch
    // only the chunks they lack.
    bool chunks = true;
};

struct PublishReport {
    std::vector<std::string> notes;  // names that change case
    size_t itemCount = 0;
    uint64_t installedBytes = 0;  // what clients install
    uint64_t publishedBytes = 0;  // what the server holds for them
    size_t newChunks = 0;         // chunks the store lacked
    uint64_t newChunkBytes = 0;   // as stored
    // Every file the publish added, below the channel folder, in the order
    // to upload them; config.xml (and its signature) last.
    std::vector<std::string> newFiles;
};

// Turns the build folder into version folder channelFolder/versionId (the
// manifest and one server file per item) and points channelFolder/config.xml
// at it. The version folder appears whole or not at all, and config.xml
// changes only after it is in place, so clients never see half a version.
// An existing version folder is never touched: a published version may be
// in use. The same build and options give the same bytes. False, with a
// reason in `error`, on any failure. With a signing key, config.xml and the
// manifest get signatures beside them, config.xml's last of all.
bool publishBuild(const PublishOptions& options, PublishReport& report, std::string& error);

// The channel configuration that names the version folder versionId.
std::string channelConfigText(const std::string& versionId);
