/*
 * Decides whether a path below the local root belongs to the deployment itself, and looks after
 * the engine's working folder and temporaries there. The constructor brings the protected places
 * into one comparable spelling; reasonFor spells an incoming path the same way and then only
 * compares strings. The program and the key are first resolved on disk, because they may lie
 * outside the root or be reached through links.
 */
#include "engine/protected_places.h"

#include <string_view>
#include <vector>

#include "base/text.h"
#include "base/vfile.h"
#include "engine/channel_signature.h"
#include "engine/chunk_index.h"
#include "engine/file_state_cache.h"
#include "engine/windows_names.h"
#include "platform/files.h"
#include "platform/long_names.h"

namespace {

bool startsWith(const std::string& text, const std::string& prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

// The file's path relative to the root, when it lies inside it; links on
// either road are resolved, so a file reached through one is found too.
std::string placeBelowRoot(const std::string& localRoot, const std::string& place) {
    if (place.empty()) {
        return {};
    }
    auto root = platform::canonicalPath(localRoot);
    auto file = platform::canonicalPath(place);
    if (!root || !file) {
        return {};
    }
    // The closing separator keeps siblings out: with the root /srv/game, the file /srv/game2/a
    // does not start with /srv/game/. The root / already ends with one.
    const std::string prefix = *root == "/" ? *root : *root + "/";
    return startsWith(*file, prefix) ? comparablePath(file->substr(prefix.size())) : std::string();
}

}  // namespace

// Built in one pass over the characters: every item of a manifest is
// spelled this way twice before a run decides anything.
std::string comparablePath(const std::string& path) {
    std::string result;
    result.reserve(path.size());
    size_t componentStart = 0;
    // The loop runs one step past the last character, so that the final component is closed like
    // the others: Data\.\Maps//A.TXT becomes data/maps/a.txt.
    for (size_t at = 0; at <= path.size(); ++at) {
        if (at < path.size() && path[at] != '/' && path[at] != '\\') {
            continue;
        }
        const std::string_view component = windowsResolvedComponent(
            std::string_view(path.data() + componentStart, at - componentStart));
        if (!component.empty() && component != ".") {
            if (!result.empty()) {
                result += '/';
            }
            result += component;
        }
        componentStart = at + 1;
    }
    toLowerInPlace(result);
    return result;
}

// Members are initialised in the order the class declares them, so record_ must stay ahead of the
// three names built from it, and serial_ ahead of newSerial_. The suffixes are joined after
// lower-casing; one with an upper-case letter would never match.
ProtectedPlaces::ProtectedPlaces(const std::string& localRoot, const std::string& versionFile,
                                 const std::string& publisherKey)
    : record_(comparablePath(versionFile)),
      recordLock_(record_ + ".lock"),
      installedIndex_(record_ + kChunkIndexSuffix),
      fileStates_(record_ + FileStateCache::kSuffix),
      serial_(comparablePath(kAcceptedSerialFile)),
      newSerial_(serial_ + ".new"),
      workFolderContents_(std::string(kWorkFolder) + "/"),
      publisherKey_(placeBelowRoot(localRoot, publisherKey)),
      runningProgram_(placeBelowRoot(localRoot, platform::executablePath())),
      localRoot_(localRoot),
      comparableRoot_(comparablePath(platform::expandShortNames(localRoot))) {}

// Every short name Windows makes holds a '~'; other paths are spared the
// look at the disk.
std::string ProtectedPlaces::comparableBelowRoot(const std::string& relativePath) const {
    if (relativePath.find('~') == std::string::npos) {
        return comparablePath(relativePath);
    }
    const std::string expanded =
        comparablePath(platform::expandShortNames(localRoot_ + relativePath));
    const std::string root = comparableRoot_.empty() ? comparableRoot_ : comparableRoot_ + "/";
    // When the expanded path does not start with the root's spelling, the path is compared as it
    // was given.
    return startsWith(expanded, root) ? expanded.substr(root.size()) : comparablePath(relativePath);
}

const char* ProtectedPlaces::reasonFor(const std::string& relativePath) const {
    const std::string path = comparableBelowRoot(relativePath);
    // Without a '/' the search gives npos, and npos + 1 wraps to 0, so the whole path is the name.
    const std::string name = path.substr(path.find_last_of('/') + 1);
    if (path == "settings.ini") {
        return "the deployment settings";
    }
    // An empty key stands for none below the root. A path such as "." becomes empty too and would
    // match it without this test.
    if (!publisherKey_.empty() && path == publisherKey_) {
        return "the publisher key";
    }
    // Replaced behind its back, the updater would start as code nobody
    // signed; a new one arrives under another name and is checked first.
    if (!runningProgram_.empty() && path == runningProgram_) {
        return "the running program";
    }
    // The '/' in the prefix leaves neighbours such as 7-zip-notes.txt free.
    if (path == "7-zip" || startsWith(path, "7-zip/")) {
        return "the extractor";
    }
    if (path == record_) {
        return "the local record";
    }
    if (path == recordLock_) {
        return "the local record's lock";
    }
    if (path == fileStates_) {
        return "the file-state cache";
    }
    if (path == installedIndex_) {
        return "the chunk index of the installed files";
    }
    if (path == serial_ || path == newSerial_) {
        return "the accepted channel serial";
    }
    if (path == kWorkFolder || startsWith(path, workFolderContents_)) {
        return "the engine's working folder";
    }
    if (startsWith(name, ReplacingFile::kTemporaryPrefix)) {
        return "an engine's temporary file";
    }
    return nullptr;
}

std::string engineWorkFolder(const std::string& localRoot) {
    const std::string folder = localRoot + ProtectedPlaces::kWorkFolder;
    // A link would lead the unpacking to wherever it points. Once it is removed the folder counts
    // as missing, so the second look makes a real one.
    if (platform::entryKind(folder) == platform::EntryKind::kLink) {
        platform::removeEntry(folder);
    }
    if (platform::entryKind(folder) == platform::EntryKind::kMissing) {
        platform::createDirectory(folder);
    }
    return folder + "/";
}

// Walks the tree with its own stack of folders, each ending with a separator so that names can be
// appended directly. A folder that cannot be listed counts as empty.
void removeLeftoverTemporaries(const std::string& localRoot) {
    std::vector<std::string> folders{localRoot};
    while (!folders.empty()) {
        const std::string folder = folders.back();
        folders.pop_back();
        for (const std::string& name :
             platform::folderEntries(folder).value_or(std::vector<std::string>{})) {
            const std::string path = folder + name;
            const platform::EntryKind kind = platform::entryKind(path);
            if (startsWith(name, ReplacingFile::kTemporaryPrefix)) {
                // A directory with such a name is neither removed nor entered.
                if (kind != platform::EntryKind::kDirectory) {
                    platform::removeEntry(path);
                }
            } else if (kind == platform::EntryKind::kDirectory) {
                folders.push_back(path + "/");
            }
        }
    }
}
