/*
 * Turns the list of build files into the items of a version manifest and refuses builds that
 * clients could not install. planItems runs describe on one file after another to choose packing,
 * registration and signing from the patterns, then hands the finished list to checkNames, which
 * looks for bad or clashing names. Both report through a false result and a sentence in error;
 * items and notes may be partly filled by then, and nothing here clears them.
 */
#include "tools/publish/item_layout.h"

#include <algorithm>
#include <iterator>
#include <map>

#include "base/paths.h"
#include "base/text.h"
#include "engine/windows_names.h"
#include "platform/code_signature.h"
#include "tools/publish/glob_pattern.h"

namespace {

constexpr const char* kStartedPrograms[] = {
    platform::code_role::kClient, platform::code_role::kUpdater,
    platform::code_role::kDeliveredUpdater, platform::code_role::kInstaller};

// An empty pattern list matches nothing, so a rule left out switches its handling off.
bool matchesAny(const std::vector<std::string>& patterns, const std::string& relativePath) {
    for (const std::string& pattern : patterns) {
        if (matchesGlob(pattern, relativePath)) {
            return true;
        }
    }
    return false;
}

std::string lowerCase(std::string text) {
    toLowerInPlace(text);
    return text;
}

// Clients run or load these only when signed, each under its own name.
bool mustBeSigned(const PlannedItem& planned) {
    // The folder is ignored and letter case does not count, so vela/VelaInstall.exe is held to the
    // same rule as a copy in the root.
    const std::string name = fileNamePart(planned.source);
    return planned.item.init ||
           std::any_of(std::begin(kStartedPrograms), std::end(kStartedPrograms),
                       [&](const char* program) { return equalsNoCase(name, program); });
}

std::string folderPart(const std::string& relativePath) {
    size_t slash = relativePath.rfind('/');
    return slash == std::string::npos ? std::string() : relativePath.substr(0, slash);
}

bool describe(const std::string& source, const LayoutRules& rules, PlannedItem& planned,
              std::string& error) {
    FileItem& item = planned.item;
    // The name keeps the build's spelling while file and path are lowered: Data/Map.PAK becomes
    // file data/map.pak in path data.
    item.name = source == rules.loadingPicture ? kLoadingPictureName : source;
    item.file = lowerCase(source);
    item.path = folderPart(item.file);
    // Patterns are matched against the build's own spelling, not the lowered one, so *.pak does
    // not cover Map.PAK.
    bool archive = matchesAny(rules.archivePatterns, source);
    item.init = matchesAny(rules.pluginPatterns, source);
    if (archive && item.init) {
        error = source + " cannot be both an archive and a plug-in";
        return false;
    }
    if (archive) {
        // The client deletes an archive once extracted; a check sum would
        // find it missing and fetch it again on every run.
        item.unzip = kArchiveUnzip;
        item.igorneFile = "1";
    } else if (matchesAny(rules.storePatterns, source)) {
        // Reached only when no archive pattern matched, so a file in both lists is handled as an
        // archive.
        item.unzip = kStoredUnzip;
    }
    // mustBeSigned reads both source and item.init, so these have to be set before the signing
    // decision below.
    planned.source = source;
    planned.sign =
        matchesAny(rules.signPatterns, source) || (rules.signingKeyGiven && mustBeSigned(planned));
    return true;
}

bool checkNames(const std::vector<PlannedItem>& items, const LayoutRules& rules,
                std::string& error) {
    std::map<std::string, std::string> sourceByFile;
    for (const PlannedItem& planned : items) {
        if (!isServableName(planned.source)) {
            error = planned.source + ": clients cannot request or install this name";
            return false;
        }
        if (const char* fault = windowsNameFault(planned.source)) {
            error = planned.source + ": clients cannot install this name: it " + fault;
            return false;
        }
        // emplace leaves an existing entry alone, so at->second is the earlier file: Readme.txt
        // and then readme.txt are reported in that order.
        auto [at, added] = sourceByFile.emplace(planned.item.file, planned.source);
        if (!added) {
            error = at->second + " and " + planned.source + " differ only in letter case";
            return false;
        }
        if (planned.item.name == kLoadingPictureName && planned.source != rules.loadingPicture) {
            error = planned.source + " has the name of the loading picture item";
            return false;
        }
    }
    // The record lies in the install root, so S3VER.dat clashes with s3ver.dat but data/s3ver.dat
    // does not.
    std::string record = lowerCase(rules.manifestName);
    if (sourceByFile.count(record) != 0) {
        error = sourceByFile[record] + " would be overwritten by the version record " +
                rules.manifestName;
        return false;
    }
    return true;
}

}  // namespace

bool isServableName(const std::string& name) {
    if (name.empty()) {
        return false;
    }
    // Read as unsigned, the bytes of non-ASCII UTF-8 characters are 0x80 or more and pass; as
    // signed char they would be negative and fail the control character test.
    for (unsigned char c : name) {
        if (c < ' ' || c == 0x7F ||
            std::string("\"?:\\").find(static_cast<char>(c)) != std::string::npos) {
            return false;
        }
    }
    for (const std::string& component : splitText(name, "/")) {
        if (component.empty() || component == "." || component == "..") {
            return false;
        }
    }
    return name.back() != '/';
}

bool planItems(const std::vector<std::string>& buildFiles, const LayoutRules& rules,
               std::vector<PlannedItem>& items, std::vector<std::string>& notes,
               std::string& error) {
    bool loadingFound = rules.loadingPicture.empty();
    for (const std::string& source : buildFiles) {
        PlannedItem planned;
        if (!describe(source, rules, planned, error)) {
            return false;
        }
        if (planned.item.file != source) {
            notes.push_back(source + " installs as " + planned.item.file);
        }
        // describe signs such files whenever a key is given, so this catches those that have no
        // key and match no sign pattern.
        if (mustBeSigned(planned) && !planned.sign) {
            error = (planned.item.init ? "plug-in " : "program ") + source +
                    " would go out unsigned, and clients refuse it: give --sign-key";
            return false;
        }
        loadingFound = loadingFound || source == rules.loadingPicture;
        // The engine fetches the loading picture first anyway; listing it
        // first keeps the manifest in the order of work.
        auto at = planned.item.name == kLoadingPictureName ? items.begin() : items.end();
        items.insert(at, std::move(planned));
    }
    if (!loadingFound) {
        error = "the loading picture " + rules.loadingPicture + " is not a file of the build";
        return false;
    }
    return checkNames(items, rules, error);
}
