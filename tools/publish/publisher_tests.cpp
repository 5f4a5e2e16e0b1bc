/*
 * Publishes small build trees into a temporary channel folder and reads the result back as a
 * client would, through config.xml, the manifest, the server files and the chunk store. A test
 * adjusts the fixture's options, calls publish() and then inspects the report, the error and the
 * files on disk. Report and error start afresh with each publish, while the options, the build
 * folder and the channel carry over, so one test can publish several versions in a row. A second
 * fixture adds an item large enough to be cut into chunks.
 */
#include "tools/publish/publisher.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>

#include "base/lzma.h"
#include "base/md5.h"
#include "engine/channel_config.h"
#include "engine/chunk_index.h"
#include "engine/chunk_store.h"
#include "engine/manifest.h"
#include "platform/code_signature.h"
#include "platform/code_signing.h"
#include "tests/support/temp_dir.h"
#include "tools/publish/channel_signing.h"

namespace fs = std::filesystem;

namespace {

using Tree = std::map<std::string, std::string>;

// One item for each way a file can travel: packed, stored as is (the picture) and archive, plus an
// empty file as the edge case. The picture's length of 12 is its 4 escaped bytes and the 8 of "
// picture".
const Tree kBuild = {
    {"Game.exe", "#!/bin/sh\necho demo client\n"},
    {"art/loading.jpg", std::string("\xff\xd8\xff\xe0 picture", 12)},
    {"data/maps/one.pak", std::string(40000, 'm')},
    {"data/empty.txt", ""},
    {"packs/music.7z", "7z\xbc\xaf\x27\x1c pretend archive"},
};

// Maps each file's path below the folder, with forward slashes, to its bytes. Folders leave no
// entry, so comparing two trees does not reveal a leftover empty folder.
Tree readTree(const std::string& folder) {
    Tree tree;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file()) {
            tree[entry.path().lexically_relative(folder).generic_string()] =
                TempDir::read(entry.path().string());
        }
    }
    return tree;
}

// Uses EXPECT because Google Test's ASSERT macros need a function that returns void. After a
// failed parse the caller still gets whatever items holds.
std::vector<FileItem> readManifest(const std::string& path) {
    std::string text = TempDir::read(path);
    std::vector<FileItem> items;
    EXPECT_TRUE(startsLikeManifest(text.data(), text.size()));
    EXPECT_TRUE(parseManifest(text.data(), text.size(), VariantSupport::kOff, items));
    return items;
}

// Looking up a missing name with [] inserts a default FileItem, so an absent item shows as wrong
// field values and not as an exception.
std::map<std::string, FileItem> byName(const std::vector<FileItem>& items) {
    std::map<std::string, FileItem> named;
    for (const FileItem& item : items) {
        named[item.name] = item;
    }
    return named;
}

// What a client installs from a server file.
std::string installedBytes(const FileItem& item, const std::string& serverFile) {
    std::string bytes = TempDir::read(serverFile);
    // A filled unzip field marks an item delivered as is, everything else is LZMA-packed. For an
    // archive the result is the archive file itself, not what is inside it.
    if (!item.unzip.empty()) {
        return bytes;
    }
    RefPtr<MemStream> packed = MemStream::create(static_cast<uint32_t>(bytes.size()));
    std::copy(bytes.begin(), bytes.end(), packed->data());
    RefPtr<MemStream> decoded = decompressLzma(*packed);
    EXPECT_TRUE(decoded) << serverFile;
    // The empty string after a failed decode equals the content of data/empty.txt, so for that
    // item only the expectation above reveals the failure.
    return decoded ? std::string(decoded->data(), decoded->size()) : std::string();
}

// Google Test builds a new fixture for each test, so changes to the options or the build folder do
// not reach the next test.
class Publisher : public testing::Test {
  protected:
    Publisher() {
        writeBuild(kBuild);
        options.buildFolder = dir.file("build");
        options.channelFolder = dir.file("channel");
        options.versionId = "1";
        options.rules.archivePatterns = {"*.7z"};
        options.rules.storePatterns = {"*.jpg"};
        options.rules.loadingPicture = "art/loading.jpg";
        options.workers = 2;
    }

    // Adds files or overwrites them but removes none, so a later version holds the earlier items
    // as well as the new ones.
    void writeBuild(const Tree& files) {
        for (const auto& [name, bytes] : files) {
            dir.write("build/" + name, bytes);
        }
    }

    // A fresh key pair: private.pem signs, public.pem checks.
    void signWithNewKeys() {
        std::string keyError;
        // A failed ASSERT leaves only this helper, not the test that called it. Callers therefore
        // wrap the call in ASSERT_NO_FATAL_FAILURE.
        ASSERT_TRUE(platform::generateSigningKeys(dir.file("private.pem"), dir.file("public.pem"),
                                                  keyError))
            << keyError;
        options.signingKey = dir.file("private.pem");
    }

    // Clears the results of the publish before, so that counts and file lists describe this
    // version alone.
    bool publish(const std::string& versionId) {
        options.versionId = versionId;
        report = {};
        error.clear();
        return publishBuild(options, report, error);
    }

    std::string versionFolder(const std::string& id) const { return dir.file("channel/" + id); }

    TempDir dir;
    PublishOptions options;
    PublishReport report;
    std::string error;
};

// Reads the id with the engine's own parser, which ties the written form to what clients accept.
// The item count of five includes the empty file but neither the manifest nor config.xml.
TEST_F(Publisher, WritesAChannelThatNamesTheVersion) {
    ASSERT_TRUE(publish("20260101.1")) << error;
    std::string config = TempDir::read(dir.file("channel/config.xml"));
    std::string id;
    ASSERT_TRUE(readChannelVersion(config.data(), config.size(), id));
    EXPECT_EQ(id, "20260101.1");
    EXPECT_EQ(report.itemCount, kBuild.size());
}

TEST_F(Publisher, EveryItemInstallsAsTheBuildFile) {
    ASSERT_TRUE(publish("1")) << error;
    std::vector<FileItem> items = readManifest(versionFolder("1") + "/s3ver.dat");
    ASSERT_EQ(items.size(), kBuild.size());
    // The loading picture comes first and is listed as loading_jpg instead of its path, so the
    // loop below maps that name back to the source file.
    EXPECT_EQ(items[0].name, "loading_jpg");
    for (const FileItem& item : items) {
        std::string source = item.name == "loading_jpg" ? "art/loading.jpg" : item.name;
        // Stops at an unknown name before kBuild.at would throw on it.
        ASSERT_EQ(kBuild.count(source), 1u) << item.name;
        const std::string& original = kBuild.at(source);
        EXPECT_EQ(installedBytes(item, versionFolder("1") + "/" + item.file), original)
            << item.name;
        // Without a previous version folder every item starts at version 1.
        EXPECT_EQ(item.version, 1);
        EXPECT_EQ(item.size, std::to_string(original.size()));
        // Archives carry no MD5 in the manifest. The stored picture does, although it is not
        // packed either.
        bool archive = item.unzip == "1";
        EXPECT_EQ(item.check, archive ? "" : md5OfData(original.data(), original.size()))
            << item.name;
    }
}

// Decodes with the xz command, which must be installed, so the packed form is checked by a decoder
// other than the project's own.
TEST_F(Publisher, PackedItemsDecodeWithXz) {
    ASSERT_TRUE(publish("1")) << error;
    std::string command = "xz --format=lzma -dc '" + versionFolder("1") +
                          "/data/maps/one.pak' > '" + dir.file("decoded") + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    EXPECT_EQ(TempDir::read(dir.file("decoded")), kBuild.at("data/maps/one.pak"));
}

// Publishes once with two workers and once with one, into separate channels. The order in which
// workers finish must not show in any file.
TEST_F(Publisher, TheSameInputGivesTheSameChannel) {
    ASSERT_TRUE(publish("1")) << error;
    options.channelFolder = dir.file("again");
    options.workers = 1;
    ASSERT_TRUE(publish("1")) << error;
    EXPECT_EQ(readTree(dir.file("channel")), readTree(dir.file("again")));
}

TEST_F(Publisher, VersionsFollowThePreviousVersion) {
    ASSERT_TRUE(publish("1")) << error;
    writeBuild({{"data/maps/one.pak", "changed"}, {"data/new.txt", "new"}});
    options.previousVersionFolder = versionFolder("1");
    ASSERT_TRUE(publish("2")) << error;
    writeBuild({{"packs/music.7z", "7z\xbc\xaf\x27\x1c another archive"}});
    options.previousVersionFolder = versionFolder("2");
    ASSERT_TRUE(publish("3")) << error;

    auto second = byName(readManifest(versionFolder("2") + "/s3ver.dat"));
    EXPECT_EQ(second["data/maps/one.pak"].version, 2);
    EXPECT_EQ(second["data/new.txt"].version, 1);
    EXPECT_EQ(second["Game.exe"].version, 1);
    EXPECT_EQ(second["packs/music.7z"].version, 1) << "archives compare by their server file";
    auto third = byName(readManifest(versionFolder("3") + "/s3ver.dat"));
    EXPECT_EQ(third["packs/music.7z"].version, 2);
    EXPECT_EQ(third["data/maps/one.pak"].version, 2);
    EXPECT_EQ(TempDir::read(dir.file("channel/config.xml")), channelConfigText("3"));
}

TEST_F(Publisher, APublishedVersionIsNeverChanged) {
    ASSERT_TRUE(publish("1")) << error;
    Tree before = readTree(dir.file("channel"));
    // The added file makes the second attempt differ from the first, so any overwriting would show
    // in the tree.
    writeBuild({{"data/new.txt", "new"}});
    EXPECT_FALSE(publish("1"));
    EXPECT_NE(error.find("exists already"), std::string::npos) << error;
    EXPECT_EQ(readTree(dir.file("channel")), before);
}

TEST_F(Publisher, AFailedPublicationLeavesTheChannelAsItWas) {
    ASSERT_TRUE(publish("1")) << error;
    Tree before = readTree(dir.file("channel"));
    // The pattern makes Game.exe need a signature, which the unusable key cannot give.
    options.rules.signPatterns = {"*.exe"};
    options.signingKey = dir.write("not-a-key.pem", "nonsense");
    EXPECT_FALSE(publish("2"));
    EXPECT_EQ(readTree(dir.file("channel")), before);
    // Counts the top-level entries because readTree does not see empty folders. Two is right only
    // while no item of kBuild is large enough to create the chunk store.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.file("channel")), {}), 2)
        << "config.xml and version 1, no scratch folders";
}

// Signing changes the bytes, so the MD5 has to come from the signed copy. A hash of the build file
// would not match what clients install.
TEST_F(Publisher, SignsMatchedFilesBeforeTheyAreHashed) {
    ASSERT_NO_FATAL_FAILURE(signWithNewKeys());
    options.rules.signPatterns = {"*.exe"};
    ASSERT_TRUE(publish("1")) << error;

    FileItem client = byName(readManifest(versionFolder("1") + "/s3ver.dat"))["Game.exe"];
    std::string installed = installedBytes(client, versionFolder("1") + "/" + client.file);
    EXPECT_EQ(client.check, md5OfData(installed.data(), installed.size()));
    EXPECT_TRUE(platform::verifyCodeSignature(dir.write("installed.exe", installed), "game.exe",
                                              dir.file("public.pem")));
    EXPECT_EQ(TempDir::read(dir.file("build/Game.exe")), kBuild.at("Game.exe"))
        << "the build folder is left alone";
}

// The clock stands still between the two publishes, yet the serial must grow: the first version
// gets 1800000000 and the second 1800000001.
TEST_F(Publisher, WithAKeyTheMetadataIsSignedUnderAGrowingSerial) {
    ASSERT_NO_FATAL_FAILURE(signWithNewKeys());
    options.now = 1800000000;
    options.signaturesLast = 3600;
    ASSERT_TRUE(publish("1")) << error;
    options.previousVersionFolder = versionFolder("1");
    ASSERT_TRUE(publish("2")) << error;

    std::vector<std::string> report;
    EXPECT_TRUE(verifyChannelFolder(dir.file("channel"), "channel", "s3ver.dat",
                                    dir.file("public.pem"), options.now, report));
    const std::vector<std::string> expected = {
        dir.file("channel/config.xml") + ": valid signature, serial 1800000001",
        dir.file("channel/2/s3ver.dat") + ": valid signature, serial 1800000001"};
    EXPECT_EQ(report, expected);
    // Read directly, because the verification above covers only the version that config.xml names.
    EXPECT_NE(TempDir::read(versionFolder("1") + "/s3ver.dat.sig").find("serial: 1800000000\n"),
              std::string::npos);

    report.clear();
    // The signatures last 3600 seconds, and at exactly now + 3600 they already count as expired.
    EXPECT_FALSE(verifyChannelFolder(dir.file("channel"), "channel", "s3ver.dat",
                                     dir.file("public.pem"), options.now + 3600, report));
    EXPECT_EQ(report[0], dir.file("channel/config.xml") + ": signature expired");
    report.clear();
    // Only the manifest is replaced, so the complaint is expected in the second line, after the
    // one for config.xml.
    dir.write("channel/2/s3ver.dat", "<s3ver></s3ver>");
    EXPECT_FALSE(verifyChannelFolder(dir.file("channel"), "channel", "s3ver.dat",
                                     dir.file("public.pem"), options.now, report));
    EXPECT_NE(report[1].find("no valid signature"), std::string::npos) << report[1];
}

TEST_F(Publisher, RefusesArchivesThatAreNot7Zip) {
    // The pattern matches the empty file, which has no 7-Zip signature to find.
    options.rules.archivePatterns.push_back("data/*.txt");
    EXPECT_FALSE(publish("1"));
    EXPECT_EQ(error, "data/empty.txt is not a 7-Zip archive (--archive)");
}

TEST_F(Publisher, RefusesBadVersionIds) {
    for (const char* id : {"", "..", "a/b", "v 1", "x?y"}) {
        EXPECT_FALSE(publish(id)) << id;
    }
    // A refused id must be caught before anything is written, even the channel folder.
    EXPECT_FALSE(fs::exists(dir.file("channel")));
}

// A linear congruential generator whose unsigned arithmetic wraps at 32 bits, so a seed gives the
// same bytes on every platform. Seed 1 becomes 1103527590, and its bits 16 to 23 give the first
// byte, 198.
std::string randomText(size_t size, uint32_t seed) {
    std::string bytes(size, '\0');
    for (char& c : bytes) {
        seed = seed * 1103515245 + 12345;
        c = static_cast<char>(seed >> 16);
    }
    return bytes;
}

class ChunkedPublisher : public Publisher {
  protected:
    // Members are initialised before the constructor body runs, so big is ready here although it
    // is declared last.
    ChunkedPublisher() { writeBuild({{"data/big.pak", big}}); }

    std::vector<ItemChunks> readIndex(const std::string& id) {
        const std::string text = TempDir::read(versionFolder(id) + "/s3ver.dat.chunks");
        auto index = readChunkIndex(text.data(), text.size());
        EXPECT_TRUE(index) << "version " << id;
        return index.value_or(std::vector<ItemChunks>{});
    }

    // What a client puts together from the store.
    std::string assembled(const ItemChunks& item) {
        std::string bytes;
        // Chunks are appended in index order, which must therefore be their order in the item.
        for (const ChunkRef& chunk : item.chunks) {
            const std::string stored =
                TempDir::read(dir.file("channel/" + chunkStorePath(chunk.name)));
            std::vector<char> unpacked;
            EXPECT_TRUE(unpackChunk(stored.data(), stored.size(), chunk, unpacked));
            bytes.append(unpacked.begin(), unpacked.end());
        }
        return bytes;
    }

    // One million bytes: noise up to 600000, then a single repeated letter.
    const std::string big = randomText(600000, 1) + std::string(400000, 't');
};

TEST_F(ChunkedPublisher, CutsLargeItemsIntoTheStoreAndListsWhatItAdded) {
    ASSERT_TRUE(publish("1")) << error;
    const std::vector<ItemChunks> index = readIndex("1");
    ASSERT_EQ(index.size(), 1u) << "small items stay whole only";
    EXPECT_EQ(index[0].item, "data/big.pak");
    EXPECT_EQ(assembled(index[0]), big);
    // Without a key, the new files are the chunks, the contents of the version folder and
    // config.xml. Taking away the last two leaves the chunks.
    EXPECT_EQ(report.newChunks, report.newFiles.size() - (readTree(versionFolder("1")).size() + 1));
    ASSERT_FALSE(report.newFiles.empty());
    // Chunks come first in the upload order and config.xml last, so a client that sees the new
    // version finds its files in place.
    EXPECT_EQ(report.newFiles.front().rfind("chunks/", 0), 0u);
    EXPECT_EQ(report.newFiles.back(), "config.xml");
    for (const std::string& path : report.newFiles) {
        EXPECT_TRUE(fs::is_regular_file(dir.file("channel/" + path))) << path;
    }
    // The manifest keeps its form: every item is still there to fetch whole.
    EXPECT_EQ(readManifest(versionFolder("1") + "/s3ver.dat").size(), kBuild.size() + 1);
}

TEST_F(ChunkedPublisher, ANewVersionWritesOnlyTheChunksTheStoreLacks) {
    ASSERT_TRUE(publish("1")) << error;
    const size_t firstChunks = report.newChunks;
    std::string changed = big;
    // Shifts the 700000 bytes behind it by 29. At most three new chunks means that the cuts follow
    // the content, not fixed offsets.
    changed.insert(300000, "a few new bytes in the middle");
    writeBuild({{"data/big.pak", changed}});
    options.previousVersionFolder = versionFolder("1");
    ASSERT_TRUE(publish("2")) << error;
    EXPECT_GE(report.newChunks, 1u);
    EXPECT_LE(report.newChunks, 3u) << "of " << firstChunks;
    EXPECT_EQ(assembled(readIndex("2")[0]), changed);
    // The build is unchanged, but the previous version is still 1, which lacks the changed chunks.
    // Zero new chunks shows that the store itself is consulted.
    ASSERT_TRUE(publish("3")) << error;
    EXPECT_EQ(report.newChunks, 0u);
}

TEST_F(ChunkedPublisher, WithoutChunksThereIsNoIndexAndNoStore) {
    options.chunks = false;
    ASSERT_TRUE(publish("1")) << error;
    EXPECT_FALSE(fs::exists(versionFolder("1") + "/s3ver.dat.chunks"));
    EXPECT_FALSE(fs::exists(dir.file("channel/chunks")));
    EXPECT_EQ(report.newFiles.back(), "config.xml");
}

// With an index there are three signed files, reported in the order config.xml, manifest, index.
TEST_F(ChunkedPublisher, TheIndexIsSignedLikeTheManifest) {
    ASSERT_NO_FATAL_FAILURE(signWithNewKeys());
    options.now = 1800000000;
    ASSERT_TRUE(publish("1")) << error;
    EXPECT_EQ(report.newFiles.back(), "config.xml.sig");
    std::vector<std::string> lines;
    EXPECT_TRUE(verifyChannelFolder(dir.file("channel"), "channel", "s3ver.dat",
                                    dir.file("public.pem"), options.now, lines));
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[2],
              versionFolder("1") + "/s3ver.dat.chunks: valid signature, serial 1800000000");

    std::string index = TempDir::read(versionFolder("1") + "/s3ver.dat.chunks");
    // Flips one bit and keeps the length, so the size alone cannot give the change away.
    index[20] ^= 1;
    dir.write("channel/1/s3ver.dat.chunks", index);
    lines.clear();
    EXPECT_FALSE(verifyChannelFolder(dir.file("channel"), "channel", "s3ver.dat",
                                     dir.file("public.pem"), options.now, lines));
}

}  // namespace
