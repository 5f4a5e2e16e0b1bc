#include "engine/archive_unpacking.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "base/log.h"
#include "base/paths.h"
#include "base/text.h"
#include "base/vfile.h"
#include "engine/archive_extraction.h"
#include "engine/file_item.h"
#include "engine/windows_names.h"
#include "platform/captured_output.h"
#include "platform/files.h"

namespace {

// A listing of a real archive of many thousand entries stays far below this.
constexpr size_t kMaxListingBytes = 64 * 1024 * 1024;
constexpr char kPathKey[] = "Path = ";
constexpr char kAttributesKey[] = "Attributes = ";
constexpr size_t kUnixModeLength = 10;
// Among the Windows attribute letters: a reparse point and a device.
constexpr char kLinkOrDeviceLetters[] = "Ld";

bool startsWith(const std::string& text, const char* prefix) {
    return text.compare(0, std::strlen(prefix), prefix) == 0;
}

// The extractor shows an entry's attributes as Windows letters, then, for
// an entry made on a POSIX system, its mode: "A -rw-r--r--", "A lrwxrwxrwx",
// or "AL" for a link made on Windows (a reparse point). Only files and
// folders may pass.
bool attributesAreFileOrFolder(const std::string& attributes) {
    const std::string letters = attributes.substr(0, attributes.find(' '));
    if (letters.find_first_of(kLinkOrDeviceLetters) != std::string::npos) {
        return false;
    }
    const size_t space = attributes.find_last_of(' ');
    const std::string mode = space == std::string::npos ? attributes : attributes.substr(space + 1);
    return mode.size() != kUnixModeLength || mode[0] == '-' || mode[0] == 'd';
}

bool entryLeavesFolder(const std::string& path) {
    return path.empty() || path[0] == '/' || leavesLocalFolder(path);
}

// Removes what it is given when it goes out of scope.
class TreeRemoval {
  public:
    explicit TreeRemoval(std::string folder) : folder_(std::move(folder)) {}
    ~TreeRemoval() { platform::removeTree(folder_); }
    TreeRemoval(const TreeRemoval&) = delete;
    TreeRemoval& operator=(const TreeRemoval&) = delete;

  private:
    std::string folder_;
};

}  // namespace

bool ArchiveUnpacker::unpack(const std::string& archive, const std::string& archiveName) const {
    if (!listedEntriesAreSafe(archive, archiveName)) {
        return false;
    }
    auto folder = platform::makeUniqueFolder(engineWorkFolder(localRoot_) + "unpack-");
    if (!folder) {
        log(MAIN, ERR, "Archive %s: no folder to unpack into: %s", archiveName.c_str(),
            std::strerror(errno));
        return false;
    }
    TreeRemoval removal(*folder);
    std::vector<std::string> files;
    return extractArchive(extractor_, archive, "", *folder, stop_) &&
           checkUnpacked(*folder, "", archiveName, files) &&
           moveIntoPlace(*folder, files, archiveName);
}

bool ArchiveUnpacker::listedEntriesAreSafe(const std::string& archive,
                                           const std::string& archiveName) const {
    platform::CapturedRun listing = platform::runAndCapture(
        {extractor_, "l", "-slt", "-ba", "-sccUTF-8", archive}, kMaxListingBytes);
    if (!listing.outcome.started) {
        log(MAIN, ERR, "extract7z error:%d", listing.outcome.startError);
        return false;
    }
    if (!listing.outcome.exited || listing.outcome.exitStatus != 0 || listing.overflowed) {
        log(MAIN, ERR, "Archive %s cannot be listed", archiveName.c_str());
        return false;
    }
    std::string path;
    for (std::string line : splitText(listing.output, "\n")) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (startsWith(line, kPathKey)) {
            // The Windows extractor separates components with '\'; entries
            // are checked and named in one spelling on every system.
            path = line.substr(std::strlen(kPathKey));
            std::replace(path.begin(), path.end(), '\\', '/');
            if (refusesEntry(path, archiveName)) {
                return false;
            }
        } else if (startsWith(line, kAttributesKey) &&
                   !attributesAreFileOrFolder(line.substr(std::strlen(kAttributesKey)))) {
            log(MAIN, ERR, "Archive %s refused: entry %s is a link or a device",
                archiveName.c_str(), path.c_str());
            return false;
        }
    }
    return true;
}

// An entry that leaves the folder, that Windows would read as another file,
// a stream or a device, or that would replace a protected place fails the
// archive with a line naming it.
bool ArchiveUnpacker::refusesEntry(const std::string& path, const std::string& archiveName) const {
    std::string fault;
    if (entryLeavesFolder(path)) {
        fault = "leaves the folder";
    } else if (const char* nameFault = windowsNameFault(path)) {
        fault = nameFault;
    } else if (const char* reason = places_.reasonFor(path)) {
        fault = std::string("would replace ") + reason;
    } else {
        return false;
    }
    log(MAIN, ERR, "Archive %s refused: entry %s %s", archiveName.c_str(), path.c_str(),
        fault.c_str());
    return true;
}

// Collects the files below folder + relative; anything that is neither a
// file nor a folder fails the archive.
bool ArchiveUnpacker::checkUnpacked(const std::string& folder, const std::string& relative,
                                    const std::string& archiveName,
                                    std::vector<std::string>& files) const {
    auto names = platform::folderEntries(folder + "/" + relative);
    if (!names) {
        log(MAIN, ERR, "Archive %s: cannot read what it unpacked", archiveName.c_str());
        return false;
    }
    for (const std::string& name : *names) {
        const std::string entry = relative.empty() ? name : relative + "/" + name;
        if (refusesEntry(entry, archiveName)) {
            return false;
        }
        switch (platform::entryKind(folder + "/" + entry)) {
            case platform::EntryKind::kFile:
                files.push_back(entry);
                break;
            case platform::EntryKind::kDirectory:
                files.push_back(entry + "/");
                if (!checkUnpacked(folder, entry, archiveName, files)) {
                    return false;
                }
                break;
            default:
                log(MAIN, ERR, "Archive %s refused: entry %s is a link or a device",
                    archiveName.c_str(), entry.c_str());
                return false;
        }
    }
    return true;
}

// Folders come before what they hold, so each file finds its folder made.
bool ArchiveUnpacker::moveIntoPlace(const std::string& folder,
                                    const std::vector<std::string>& files,
                                    const std::string& archiveName) const {
    for (const std::string& entry : files) {
        const std::string target = localRoot_ + entry;
        bool placed = entry.back() == '/' ? makeDirs(target)
                                          : moveFileReplacing(folder + "/" + entry, target);
        if (!placed) {
            log(MAIN, ERR, "Archive %s: entry %s cannot be put in place: %s", archiveName.c_str(),
                entry.c_str(), std::strerror(errno));
            return false;
        }
    }
    return true;
}
