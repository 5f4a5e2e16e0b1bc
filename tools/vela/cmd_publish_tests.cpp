// A build published with `vela publish`, served by nginx and installed with
// `vela update`, as an operator would: what a client installs is the build.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>

#include "base/md5.h"
#include "base/text.h"
#include "engine/archive_extraction.h"
#include "platform/process.h"
#include "tests/support/nginx_server.h"
#include "tests/support/program_under_test.h"
#include "tests/support/temp_dir.h"
#include "tools/vela/tool_run.h"

namespace fs = std::filesystem;

namespace {

// Relative path -> MD5 of every file below a folder.
using Tree = std::map<std::string, std::string>;

// Keys use forward slashes on every platform and are relative to the folder, so trees of different
// folders compare directly; empty folders leave no trace.
Tree readTree(const std::string& folder) {
    Tree tree;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file()) {
            tree[entry.path().lexically_relative(folder).generic_string()] =
                md5OfFile(entry.path().string());
        }
    }
    return tree;
}

// The lines in which `vela update` says it fetches an item.
std::vector<std::string> fetchedItems(const std::string& output) {
    std::vector<std::string> lines;
    std::istringstream text(output);
    for (std::string line; std::getline(text, line);) {
        if (line.rfind("file ", 0) == 0) {
            // Cuts at the first double space: "file 1 of 1  ..." becomes "file 1 of 1". Without
            // one, find gives npos and the whole line stays.
            lines.push_back(line.substr(0, line.find("  ")));
        }
    }
    return lines;
}

// Gives each test its own temporary folder with a build, a key pair and an nginx server over it.
// The tests go through publish, then update, with the channel in dir/channel and the client's
// folder in dir/install.
class VelaPublish : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(server.ok()) << server.startError();
        // The keys must exist before writeBuild, which signs with the private one.
        ASSERT_EQ(vela({"keygen", privateKey, publicKey}).status, 0);
        writeBuild();
    }

    // The files cover the options that publish() sets and some edges: a stored picture, a larger
    // file, a name with capitals, an empty file, a signed plug-in and an archive.
    void writeBuild() {
        dir.write("build/velaclient.exe", "#!/bin/sh\necho client\n");
        dir.write("build/art/loading.jpg", std::string("\xff\xd8\xff\xe0 picture", 12));
        dir.write("build/data/maps/one.pak", std::string(50000, 'm'));
        dir.write("build/data/Intro.TXT", "installs in lower case");
        dir.write("build/data/empty.txt", "");
        // Signed in the build already: publishing signs it again to the same
        // bytes, so the installed copy still equals the build's.
        std::string plugin =
            dir.write("build/plugins/demo.so", TempDir::read(pluginFile(VELA_PLUGIN_OK)));
        std::string client = dir.file("build/velaclient.exe");
        // ASSERT leaves just writeBuild, but a fatal failure during SetUp keeps the test body from
        // running.
        ASSERT_EQ(vela({"sign", "--key", privateKey, plugin, client}).status, 0);
        // Kept beside build, not in it, so these files reach the channel only inside the archive.
        dir.write("pack/music/theme.ogg", "la la la");
        dir.write("pack/music/credits.txt", "thanks");
        fs::create_directories(dir.file("build/packs"));
        auto made =
            platform::runAndWait({defaultExtractorPath(), "a", "-bd",
                                  dir.file("build/packs/music.7z"), dir.file("pack") + "/*"});
        ASSERT_EQ(made.exitStatus, 0);
    }

    ToolRun publish(const std::string& id, const std::vector<std::string>& extra = {}) {
        std::vector<std::string> arguments = {"publish",
                                              dir.file("build"),
                                              dir.file("channel"),
                                              "--version",
                                              id,
                                              "--archive",
                                              "*.7z",
                                              "--store",
                                              "*.jpg",
                                              "--plugin",
                                              "plugins/*",
                                              "--sign",
                                              "plugins/*",
                                              "--sign-key",
                                              privateKey,
                                              "--loading",
                                              "art/loading.jpg"};
        // Extras go after the defaults, so for an option that isn't repeatable the extra one wins.
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        return vela(arguments);
    }

    ToolRun update(const std::string& id, const std::vector<std::string>& extra = {}) {
        fs::create_directories(dir.file("install"));
        std::vector<std::string> arguments = {"update",
                                              "--root",
                                              dir.file("install"),
                                              "--server",
                                              server.hostPort() + "/channel/" + id,
                                              "--key",
                                              publicKey};
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        return vela(arguments);
    }

    // The build as a client holds it: names in lower case, archives
    // replaced by what they contain.
    Tree expectedInstall() {
        Tree expected;
        for (const auto& [name, md5] : readTree(dir.file("build"))) {
            std::string installedName = name;
            // Mirrors the client's lower-case names: data/Intro.TXT is expected as data/intro.txt.
            toLowerInPlace(installedName);
            if (name != "packs/music.7z") {
                expected[installedName] = md5;
            }
        }
        for (const auto& [name, md5] : readTree(dir.file("pack"))) {
            expected[name] = md5;
        }
        return expected;
    }

    // The files the engine keeps for itself left out.
    Tree installed() {
        Tree tree = readTree(dir.file("install"));
        tree.erase("s3ver.dat");
        tree.erase("s3ver.dat.lock");
        tree.erase("s3ver.dat.state");
        tree.erase("channel.serial");
        return tree;
    }

    // The folder but the file-state cache, which any run that reads a file
    // may rewrite.
    Tree folderBesidesFileStates() {
        // The manifest and the serial stay in, so a refused update that touched either would show.
        Tree tree = readTree(dir.file("install"));
        tree.erase("s3ver.dat.state");
        return tree;
    }

    // Members are built in this order and the later ones use dir, so it must come first; it is
    // also destroyed last, after the server.
    TempDir dir;
    // The channel folder keeps its name on the server, as signatures name it.
    NginxServer server{dir.path()};
    std::string privateKey = dir.file("private.pem");
    std::string publicKey = dir.file("public.pem");
};

TEST_F(VelaPublish, TheInstalledTreeIsTheBuild) {
    ToolRun published = publish("1");
    ASSERT_EQ(published.status, 0) << published.errors;
    EXPECT_NE(published.errors.find("note: data/Intro.TXT installs as data/intro.txt"),
              std::string::npos)
        << published.errors;
    ToolRun updated = update("1");
    ASSERT_EQ(updated.status, 0) << updated.errors;
    EXPECT_EQ(installed(), expectedInstall());
}

TEST_F(VelaPublish, ASecondVersionFetchesOnlyWhatChanged) {
    ASSERT_EQ(publish("1").status, 0);
    ASSERT_EQ(update("1").status, 0);
    // Same length as before, so only the content tells the versions apart.
    dir.write("build/data/maps/one.pak", std::string(50000, 'n'));
    // With version 1 as the base, unchanged items keep their numbers and need no fetch.
    ToolRun published = publish("2", {"--previous", dir.file("channel/1")});
    ASSERT_EQ(published.status, 0) << published.errors;

    ToolRun updated = update("2");
    ASSERT_EQ(updated.status, 0) << updated.errors;
    // A single "1 of 1" means that no other item was on the list.
    EXPECT_EQ(fetchedItems(updated.errors), std::vector<std::string>{"file 1 of 1"})
        << updated.errors;
    EXPECT_EQ(installed(), expectedInstall());
    EXPECT_TRUE(fetchedItems(update("2").errors).empty()) << "nothing left to fetch";
}

// The blocks build on one another: the install reaches version 2 first, and the blocks that alter
// version 2 on the server restore it before the next one starts.
TEST_F(VelaPublish, ASignedChannelUpdatesOnlyWhileItsSignaturesHold) {
    const std::vector<std::string> signedOnly = {"--signed-metadata"};
    ASSERT_EQ(publish("1").status, 0);
    ToolRun verified = vela({"verify", "--key", publicKey, dir.file("channel")});
    EXPECT_EQ(verified.status, 0) << verified.errors;
    EXPECT_NE(verified.output.find("channel/1/s3ver.dat: valid signature, serial "),
              std::string::npos)
        << verified.output;
    ASSERT_EQ(update("1", signedOnly).status, 0);
    dir.write("build/data/maps/one.pak", std::string(50000, 'n'));
    ASSERT_EQ(publish("2", {"--previous", dir.file("channel/1")}).status, 0);
    ASSERT_EQ(update("2", signedOnly).status, 0);
    EXPECT_EQ(installed(), expectedInstall());

    const Tree before = folderBesidesFileStates();
    // Runs an update that insists on signatures and expects three things: the given exit status,
    // the refusal message and an untouched folder.
    auto refused = [&](const std::string& id, int status) {
        ToolRun run = update(id, signedOnly);
        EXPECT_EQ(run.status, status) << run.errors;
        EXPECT_NE(run.errors.find("/s3ver.dat: the channel's signed metadata was refused: "),
                  std::string::npos)
            << run.errors;
        EXPECT_EQ(folderBesidesFileStates(), before) << "the folder stays as it was";
    };
    {
        SCOPED_TRACE("an older version replayed");
        // Version 1 is still properly signed; it is refused with 4 because the client already took
        // version 2.
        refused("1", 4);
    }
    const std::string manifest = TempDir::read(dir.file("channel/2/s3ver.dat"));
    {
        SCOPED_TRACE("a tampered manifest");
        // One extra newline is enough to break the signature over the manifest's bytes.
        dir.write("channel/2/s3ver.dat", manifest + "\n");
        refused("2", 3);
        // Restored, so that the next block tests the missing signature alone.
        dir.write("channel/2/s3ver.dat", manifest);
    }
    {
        SCOPED_TRACE("a stripped signature");
        // Moved out of the channel, not deleted, so it can be put back.
        fs::rename(dir.file("channel/2/s3ver.dat.sig"), dir.file("stripped.sig"));
        refused("2", 3);
        ToolRun unchecked = update("2");
        EXPECT_EQ(unchecked.status, 0) << "without the setting an unsigned channel still updates";
        fs::rename(dir.file("stripped.sig"), dir.file("channel/2/s3ver.dat.sig"));
    }
    {
        SCOPED_TRACE("an expired signature");
        // "0s" makes the signatures run out at once, so the test needs no waiting.
        ASSERT_EQ(publish("3", {"--previous", dir.file("channel/2"), "--expires", "0s"}).status, 0);
        refused("3", 5);
        // verify covers the whole channel, so version 3 alone makes it fail.
        EXPECT_EQ(vela({"verify", "--key", publicKey, dir.file("channel")}).status, 1);
    }
}

// A 7-Zip archive of exactly `size` bytes whose one entry is
// music/credits.txt: stored, with its header uncompressed, the archive grows
// byte for byte with the entry.
std::string archiveOfSize(TempDir& dir, uint64_t size, const std::string& text) {
    const auto make = [&](size_t padding) {
        fs::remove_all(dir.file("swap"));
        dir.write("swap/music/credits.txt", text + std::string(padding, ' '));
        const std::string archive = dir.file("swap.7z");
        // 7-Zip's "a" adds to an archive that exists, so the last one has to go first.
        fs::remove(archive);
        platform::runAndWait({defaultExtractorPath(), "a", "-bd", "-mx0", "-mhc=off", archive,
                              dir.file("swap") + "/*"});
        return TempDir::read(archive);
    };
    // Measures the archive with no padding and adds one space per missing byte: if the bare one
    // has 180 bytes and 250 are wanted, 70 spaces are added. A target below the bare size gives an
    // empty string, which the caller's size check catches.
    const uint64_t bare = make(0).size();
    return size < bare ? std::string() : make(size - bare);
}

TEST_F(VelaPublish, AnArchiveSwappedOnTheServerIsNeverUnpacked) {
    ASSERT_EQ(publish("1").status, 0);
    EXPECT_NE(TempDir::read(dir.file("channel/1/s3ver.dat")).find(" sha256=\""), std::string::npos);
    const std::string served = dir.file("channel/1/packs/music.7z");
    // Equal in size to the real archive, so the length can't give the swap away.
    const std::string swapped = archiveOfSize(dir, fs::file_size(served), "evil content");
    ASSERT_EQ(swapped.size(), fs::file_size(served));
    dir.write("channel/1/packs/music.7z", swapped);
    // The swap has to be caught with and without signed metadata; a single attempt spares the
    // retries.
    for (const auto& extra : {std::vector<std::string>{"--attempts", "1"},
                              std::vector<std::string>{"--attempts", "1", "--signed-metadata"}}) {
        SCOPED_TRACE(extra.back());
        ToolRun run = update("1", extra);
        EXPECT_EQ(run.status, 1) << run.errors;
        // Both archives hold music/credits.txt, so unpacking either would create it.
        EXPECT_FALSE(fs::exists(dir.file("install/music/credits.txt")));
    }
}

TEST_F(VelaPublish, SaysWhatIsMissing) {
    ToolRun run = vela({"publish", dir.file("build"), dir.file("channel")});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.errors,
              "vela publish: expects BUILD_DIR CHANNEL_DIR --version ID\n"
              "see 'vela help publish'\n");
    // The usage check comes before any publishing, so no folder appears.
    EXPECT_FALSE(fs::exists(dir.file("channel")));
}

}  // namespace
