/*
 * Publishes a build folder as a new version of an update channel. publishBuild checks options and
 * names first; then workers fill a hidden staging folder with server files and store chunks in the
 * channel through ItemJob. The manifest and chunk index are written and, given a key, signed in
 * staging, and a rename puts the version in place. The configuration that names the current
 * version is replaced after that, so clients do not learn of a version before it is complete.
 * Failing steps return false with a sentence in error.
 */
#include "tools/publish/publisher.h"

#include <algorithm>
#include <filesystem>
#include <numeric>
#include <system_error>

#include "base/md5.h"
#include "base/paths.h"
#include "base/vfile.h"
#include "engine/channel_signature.h"
#include "engine/chunk_index.h"
#include "engine/manifest.h"
#include "engine/manifest_writer.h"
#include "platform/code_signing.h"
#include "platform/files.h"
#include "tools/publish/build_tree.h"
#include "tools/publish/channel_signing.h"
#include "tools/publish/chunk_writer.h"
#include "tools/publish/file_bytes.h"
#include "tools/publish/parallel_tasks.h"
#include "tools/publish/server_file.h"
#include "tools/publish/version_numbers.h"

namespace fs = std::filesystem;

namespace {

constexpr char kDefaultManifestName[] = "s3ver.dat";
constexpr char kChannelConfigName[] = "config.xml";

// The id is a folder name on the server and part of every request path.
bool isVersionId(const std::string& id) {
    // The names "." and ".." consist of allowed characters but would mean the channel folder
    // itself or its parent. With no slash allowed, the id stays one folder level.
    if (id.empty() || id == "." || id == "..") {
        return false;
    }
    return std::all_of(id.begin(), id.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '.' || c == '_' || c == '-';
    });
}

bool checkOptions(const PublishOptions& options, const LayoutRules& rules, std::string& error) {
    if (!isVersionId(options.versionId)) {
        error = "a version id takes letters, digits, '.', '_' and '-' only";
        return false;
    }
    // isServableName accepts folders, so the slash is refused separately; the manifest has to lie
    // directly in the version folder.
    if (!isServableName(rules.manifestName) || rules.manifestName.find('/') != std::string::npos) {
        error = "the manifest name must be a plain file name";
        return false;
    }
    if (!rules.signPatterns.empty() && options.signingKey.empty()) {
        error = "files to sign (--sign) need a private key (--sign-key)";
        return false;
    }
    return true;
}

bool readManifestFile(const std::string& path, std::vector<FileItem>& items, std::string& error) {
    std::vector<uint8_t> text;
    if (!readFileBytes(path, text)) {
        error = "cannot read " + path;
        return false;
    }
    const char* bytes = reinterpret_cast<const char*>(text.data());
    if (!startsLikeManifest(bytes, text.size()) ||
        !parseManifest(bytes, text.size(), VariantSupport::kOff, items)) {
        error = path + " is not a version manifest";
        return false;
    }
    return true;
}

// Removes the folders of an unfinished publication, also when it fails.
class ScratchFolders {
  public:
    // Leftovers of an interrupted run with the same version id are cleared before work starts,
    // since files already there could end up in the new version.
    explicit ScratchFolders(std::vector<std::string> folders) : folders_(std::move(folders)) {
        removeAll();
    }
    ~ScratchFolders() { removeAll(); }
    ScratchFolders(const ScratchFolders&) = delete;
    ScratchFolders& operator=(const ScratchFolders&) = delete;

  private:
    void removeAll() {
        // Errors are dropped because a destructor has no way to return them. After a successful
        // rename the staging folder no longer exists, and removing a missing path is no error.
        std::error_code ignored;
        for (const std::string& folder : folders_) {
            fs::remove_all(folder, ignored);
        }
    }
    std::vector<std::string> folders_;
};

bool makeItemFolders(const std::string& staging, const std::vector<PlannedItem>& planned,
                     std::string& error) {
    std::error_code failure;
    fs::create_directories(staging, failure);
    for (const PlannedItem& entry : planned) {
        // A further create_directories call would reset failure, so the loop creates nothing more
        // after the first error and its message is kept.
        if (!failure && !entry.item.path.empty()) {
            fs::create_directories(staging + "/" + entry.item.path, failure);
        }
    }
    if (failure) {
        error = "cannot create folders in " + staging + ": " + failure.message();
    }
    return !failure;
}

// Clients hand archive items to 7-Zip; anything else would fail there, on
// every client, so it is refused here.
bool isSevenZipArchive(const std::string& path) {
    static constexpr char kSignature[] = {'7', 'z', '\xBC', '\xAF', '\x27', '\x1C'};
    char start[sizeof kSignature] = {};
    VFile file;
    return file.open(path, VFile::kRead) && file.readBlock(start, sizeof start) == sizeof start &&
           std::equal(start, start + sizeof start, kSignature);
}

// Signs a copy, so that the build folder stays as it was.
bool makeSignedCopy(const std::string& source, const std::string& copy,
                    const std::string& privateKey, std::string& error) {
    std::error_code failure;
    // copy_file refuses an existing target. The signing folder starts out empty and copies are
    // named by plan index, so equal file names from different folders do not meet.
    fs::copy_file(source, copy, failure);
    // A read-only build file gives a read-only copy, which the signer could
    // not append to.
    if (!failure) {
        fs::permissions(copy, fs::perms::owner_write, fs::perm_options::add, failure);
    }
    if (failure) {
        error = "cannot copy " + source + " to sign it: " + failure.message();
        return false;
    }
    // The signature is made for the build file's name, because the copy itself is called by its
    // index, such as 12.
    return platform::signFile(copy, fileNamePart(source), privateKey, error);
}

// Shared by the worker threads without a lock: run(index) writes just the elements of facts,
// chunked and errors at that index, and reads options and planned, which do not change meanwhile.
// The three vectors follow the order of planned. The references must outlive the job, as they do
// in publishBuild.
struct ItemJob {
    const PublishOptions& options;
    const std::vector<PlannedItem>& planned;
    std::string staging;
    std::string signing;
    std::vector<ServerFileFacts> facts;
    std::vector<ChunkedItem> chunked;
    std::vector<std::string> errors;

    void run(size_t index) {
        const PlannedItem& entry = planned[index];
        std::string source = options.buildFolder + "/" + entry.source;
        if (entry.sign) {
            std::string copy = signing + "/" + std::to_string(index);
            if (!makeSignedCopy(source, copy, options.signingKey, errors[index])) {
                return;
            }
            // From here on the signed bytes are published, so size, hashes and chunks describe
            // what clients receive.
            source = copy;
        }
        if (entry.item.unzip == kArchiveUnzip && !isSevenZipArchive(source)) {
            errors[index] = entry.source + " is not a 7-Zip archive (--archive)";
            return;
        }
        Transport transport = entry.item.unzip.empty() ? Transport::kPacked : Transport::kAsIs;
        // Writing the server file comes first in the condition, since the chunk decision needs the
        // facts it fills in. Chunks are made if they are asked for, the item is no archive and it
        // has at least kLeastChunkedItemBytes.
        if (writeServerFile(source, transport, staging + "/" + entry.item.file, facts[index],
                            errors[index]) &&
            options.chunks && entry.item.unzip != kArchiveUnzip &&
            facts[index].installedSize >= kLeastChunkedItemBytes) {
            writeChunks(source, index);
        }
    }

    // An archive is deleted once unpacked, so no client holds its chunks.
    void writeChunks(const std::string& source, size_t index) {
        ChunkedItem& item = chunked[index];
        // A non-empty name here also marks the slot as chunked; writeChunkIndex skips slots
        // without one.
        item.chunks.item = planned[index].item.name;
        // The source is handed over by path a second time, so its length can be compared with the
        // first pass; a file that grew or shrank in between is an error.
        if (writeItemChunks(source, options.channelFolder, item, errors[index]) &&
            item.chunks.size() != facts[index].installedSize) {
            errors[index] = planned[index].source + " changed while it was published";
        }
    }
};

// Largest first, so that no big file starts last while the other workers
// have nothing left to do.
std::vector<size_t> largestFirst(const PublishOptions& options,
                                 const std::vector<PlannedItem>& planned) {
    std::vector<uint64_t> sizes;
    for (const PlannedItem& entry : planned) {
        sizes.push_back(platform::fileSizeOf(options.buildFolder + "/" + entry.source).value_or(0));
    }
    std::vector<size_t> order(planned.size());
    std::iota(order.begin(), order.end(), size_t{0});
    // Sizes 10, 300, 20 give the order 1, 2, 0; equal sizes keep the order of the plan.
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return sizes[a] > sizes[b]; });
    return order;
}

bool writeItemFiles(ItemJob& job, std::string& error) {
    std::vector<size_t> order = largestFirst(job.options, job.planned);
    // Sized before the threads start, because growing a vector while others write to it would move
    // the elements.
    job.facts.resize(job.planned.size());
    job.chunked.resize(job.planned.size());
    job.errors.resize(job.planned.size());
    // A failure here shows as soon as a copy is made in the folder.
    std::error_code failure;
    fs::create_directories(job.signing, failure);
    runParallel(order.size(), job.options.workers,
                [&](size_t position) { job.run(order[position]); });
    // The remaining items have run even if one failed. The first error in plan order is given, so
    // the message does not depend on which thread finished first.
    for (const std::string& itemError : job.errors) {
        if (!itemError.empty()) {
            error = itemError;
            return false;
        }
    }
    return true;
}

std::vector<FileItem> finishedItems(const std::vector<PlannedItem>& planned,
                                    const std::vector<ServerFileFacts>& facts,
                                    const std::vector<FileItem>& previous,
                                    const std::string& previousFolder) {
    std::vector<FileItem> items;
    std::vector<std::string> md5s;
    for (size_t i = 0; i < planned.size(); ++i) {
        FileItem item = planned[i].item;
        // An archive is deleted once extracted, so clients have nothing to
        // compare a check sum with; its SHA-256 still binds what they unpack
        // to the (signed) manifest.
        if (item.unzip != kArchiveUnzip) {
            item.check = facts[i].md5;
        } else {
            item.sha256 = facts[i].sha256;
        }
        item.size = std::to_string(facts[i].installedSize);
        items.push_back(item);
        // Kept for archives too, whose item has no check, so that assignVersions gets an MD5 for
        // each item.
        md5s.push_back(facts[i].md5);
    }
    // The callback finds the MD5 of an old item: its check if it has one, otherwise the MD5 of the
    // stored or archive file in the previous version folder. A packed file without a check yields
    // an empty string, since its server copy holds other bytes than the installed file.
    assignVersions(items, md5s, previous, [&](const FileItem& old) {
        if (!old.check.empty()) {
            return old.check;
        }
        // A file delivered as is, archives among them, is its own MD5.
        std::string serverFile = previousFolder + "/" + old.file;
        return !old.unzip.empty() && fileExists(serverFile) ? md5OfFile(serverFile) : std::string();
    });
    return items;
}

ChannelSigning channelSigningOf(const PublishOptions& options) {
    // One result serves manifest, chunk index and configuration, so they share the serial and the
    // end time, now plus signaturesLast. Without a configured channel name, the name comes from
    // the channel folder.
    return {
        options.signingKey,
        options.channelName.empty() ? channelNameOf(options.channelFolder) : options.channelName,
        nextPublishSerial(options.channelFolder, options.now),
        options.now + options.signaturesLast};
}

void addTotals(const ItemJob& job, PublishReport& report) {
    report.itemCount = job.facts.size();
    for (const ServerFileFacts& one : job.facts) {
        report.installedBytes += one.installedSize;
        report.publishedBytes += one.publishedSize;
    }
    for (const ChunkedItem& item : job.chunked) {
        report.newChunks += item.newChunks.size();
        report.newChunkBytes += item.newStoredBytes;
    }
}

// The version's chunk index beside its manifest; false only when writing
// fails. A version without chunked items has none.
bool writeChunkIndex(const ItemJob& job, const std::string& path, std::string& error) {
    std::vector<ItemChunks> index;
    for (const ChunkedItem& item : job.chunked) {
        if (!item.chunks.item.empty()) {
            index.push_back(item.chunks);
        }
    }
    if (index.empty()) {
        return true;
    }
    const std::string text = chunkIndexText(index);
    if (!writeFileBytes(path, text.data(), text.size())) {
        error = "cannot write the chunk index " + path;
        return false;
    }
    return true;
}

// Paths below the channel folder in the order an uploader copies them:
// chunks, then the version folder, then the configuration and its signature,
// so that no client sees a version whose parts are not there yet.
std::vector<std::string> newFilesInUploadOrder(const ItemJob& job, const PublishOptions& options,
                                               bool signedConfig) {
    std::vector<std::string> files;
    for (const ChunkedItem& item : job.chunked) {
        files.insert(files.end(), item.newChunks.begin(), item.newChunks.end());
    }
    // Items with equal content can name the same chunk, so duplicates are removed; unique drops
    // only adjacent ones, hence the sort.
    std::sort(files.begin(), files.end());
    files.erase(std::unique(files.begin(), files.end()), files.end());
    std::vector<std::string> version;
    // Reads the version's final folder, so this has to run after the rename.
    const fs::path folder = options.channelFolder + "/" + options.versionId;
    std::error_code failure;
    for (auto entry = fs::recursive_directory_iterator(folder, failure);
         !failure && entry != fs::recursive_directory_iterator(); entry.increment(failure)) {
        if (entry->is_regular_file()) {
            version.push_back(options.versionId + "/" +
                              entry->path().lexically_relative(folder).generic_string());
        }
    }
    std::sort(version.begin(), version.end());
    files.insert(files.end(), version.begin(), version.end());
    files.push_back(kChannelConfigName);
    if (signedConfig) {
        files.push_back(std::string(kChannelConfigName) + kSignatureSuffix);
    }
    return files;
}

}  // namespace

std::string channelConfigText(const std::string& versionId) {
    // The id goes in unescaped. publishBuild passes ids that isVersionId accepted, and those
    // contain no character with a special meaning in XML.
    return "<s3config>\n\t<filever>\n\t\t<version id=\"" + versionId +
           "\"/>\n\t</filever>\n</s3config>\n";
}

// No item, manifest or folder is written until the options, the names, the previous manifest and
// the version folder have been checked. A failure before the rename leaves the configuration
// naming the old version; one after it leaves the new version folder in place, so that id is then
// refused as existing.
bool publishBuild(const PublishOptions& options, PublishReport& report, std::string& error) {
    LayoutRules rules = options.rules;
    rules.signingKeyGiven = !options.signingKey.empty();
    if (rules.manifestName.empty()) {
        rules.manifestName = kDefaultManifestName;
    }
    std::vector<std::string> buildFiles;
    std::vector<PlannedItem> planned;
    std::vector<FileItem> previous;
    if (!checkOptions(options, rules, error) ||
        !listBuildFiles(options.buildFolder, buildFiles, error) ||
        !planItems(buildFiles, rules, planned, report.notes, error)) {
        return false;
    }
    if (!options.previousVersionFolder.empty() &&
        !readManifestFile(options.previousVersionFolder + "/" + rules.manifestName, previous,
                          error)) {
        return false;
    }
    const std::string versionFolder = options.channelFolder + "/" + options.versionId;
    std::error_code failure;
    if (fs::exists(versionFolder, failure) || failure) {
        error = versionFolder + " exists already; a published version is never changed";
        return false;
    }
    // Version 2 is staged in .2.partial and its signed copies in .2.signing. Both lie in the
    // channel folder, so the later rename stays within one folder.
    const std::string hidden = options.channelFolder + "/." + options.versionId;
    ItemJob job{options, planned, hidden + ".partial", hidden + ".signing", {}, {}, {}};
    // Placed after the checks that must leave the channel alone and before the first folder is
    // made; from here each return cleans up.
    ScratchFolders scratch({job.staging, job.signing});
    if (!makeItemFolders(job.staging, planned, error) || !writeItemFiles(job, error)) {
        return false;
    }
    std::vector<FileItem> items =
        finishedItems(planned, job.facts, previous, options.previousVersionFolder);
    std::string manifest = printManifest(items, ManifestStyle::kPublished);
    const std::string manifestPath = job.staging + "/" + rules.manifestName;
    if (!writeFileBytes(manifestPath, manifest.data(), manifest.size())) {
        error = "cannot write the manifest in " + job.staging;
        return false;
    }
    const std::string indexPath = manifestPath + kChunkIndexSuffix;
    if (!writeChunkIndex(job, indexPath, error)) {
        return false;
    }
    const ChannelSigning signing = channelSigningOf(options);
    // Signed while still in staging, so the version appears together with its signatures. The
    // index exists only if some item was chunked.
    if (!options.signingKey.empty() &&
        (!writeChannelSignature(manifestPath, options.versionId, signing, error) ||
         (fileExists(indexPath) &&
          !writeChannelSignature(indexPath, options.versionId, signing, error)))) {
        return false;
    }
    // The rename shows the finished version in one step; until then its files lie under the hidden
    // name.
    fs::rename(job.staging, versionFolder, failure);
    if (failure) {
        error = "cannot put " + versionFolder + " in place: " + failure.message();
        return false;
    }
    const std::string configPath = options.channelFolder + "/" + kChannelConfigName;
    if (!replaceFileBytes(configPath, channelConfigText(options.versionId))) {
        error = "cannot write " + configPath;
        return false;
    }
    // Signs the file just written, so it has to follow the replacement.
    if (!options.signingKey.empty() && !writeChannelSignature(configPath, "", signing, error)) {
        return false;
    }
    addTotals(job, report);
    report.newFiles = newFilesInUploadOrder(job, options, !options.signingKey.empty());
    return true;
}
