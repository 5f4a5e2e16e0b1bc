#pragma once

#include <string>
#include <vector>

#include "engine/file_item.h"

// Which files of a build get which handling; patterns as in glob_pattern.h.
struct LayoutRules {
    std::vector<std::string> archivePatterns;  // 7-Zip archives, extracted on the client
    std::vector<std::string> storePatterns;    // delivered as they are, not packed
    std::vector<std::string> pluginPatterns;   // libraries registered after writing
    std::vector<std::string> signPatterns;     // signed before they are published
    std::string loadingPicture;                // a file of the build, or empty
    std::string manifestName;                  // the version manifest's file name
    // A signing key is at hand: plug-ins and the programs clients start are
    // signed whether or not signPatterns name them.
    bool signingKeyGiven = false;
};

struct PlannedItem {
    std::string source;  // the file's path relative to the build folder
    bool sign = false;
    // Name, file, path and handling; version, check and size are known only
    // once the file has been read.
    FileItem item;
};

// Any text but "1" in "unzip" means "delivered as is"; "1" also means "an
// archive to extract and delete".
inline constexpr const char kStoredUnzip[] = "0";
inline constexpr const char kArchiveUnzip[] = "1";

// One item per file, in manifest order: the loading picture first, then the
// build's order. Clients install "file" and "path" in lower case, so the
// server files are named in lower case too, and every name that changes
// that way is reported in `notes`. False, with a reason in `error`, for
// files that no client could install as they are: names the engine refuses
// (Windows would read them as another file, a stream or a device) or the
// server cannot be asked for, two names equal but for case, or a file
// in the place of the local version record, and plug-ins or programs that
// clients start (file names of code_role in platform/code_signature.h) that
// would go out unsigned, since every client would refuse them.
bool planItems(const std::vector<std::string>& buildFiles, const LayoutRules& rules,
               std::vector<PlannedItem>& items, std::vector<std::string>& notes,
               std::string& error);

// A name clients can request (percent-encoded) and hold: printable
// characters, spaces and non-ASCII ones included, but no control
// characters, none of  " ? : \  and no "." or ".." component.
bool isServableName(const std::string& name);
