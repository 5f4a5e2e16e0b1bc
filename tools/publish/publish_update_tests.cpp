// A channel made by the publisher, served by nginx and read by the update
// engine: what a client installs must be the build.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>

#include "base/md5.h"
#include "base/text.h"
#include "engine/archive_extraction.h"
#include "engine/update_thread.h"
#include "platform/code_signing.h"
#include "platform/process.h"
#include "tests/support/nginx_server.h"
#include "tests/support/recording_window.h"
#include "tests/support/temp_dir.h"
#include "tools/publish/publisher.h"

namespace fs = std::filesystem;

namespace {

// Relative path -> MD5 of every file below a folder.
using Tree = std::map<std::string, std::string>;

// Keys are relative with forward slashes and folders are skipped, so an empty folder makes no
// difference between two trees.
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

class PublishAndUpdate : public testing::Test {
  protected:
    void SetUp() override {
        // A fatal failure in SetUp keeps the test body from running, so no test goes on without
        // server or keys.
        ASSERT_TRUE(server.ok()) << server.startError();
        std::string keyError;
        ASSERT_TRUE(platform::generateSigningKeys(dir.file("private.pem"), dir.file("public.pem"),
                                                  keyError));
        // Comes after the keys, because writeBuild signs the plug-in with the private key.
        writeBuild();
        options.buildFolder = dir.file("build");
        options.channelFolder = dir.file("channel");
        options.rules.archivePatterns = {"*.7z"};
        options.rules.storePatterns = {"*.jpg"};
        options.rules.pluginPatterns = {"plugins/*.so"};
        options.rules.signPatterns = {"plugins/*.so"};
        options.rules.loadingPicture = "art/loading.jpg";
        // Also turns on the signatures of manifest and configuration; update gives the engine the
        // matching public key.
        options.signingKey = dir.file("private.pem");
        options.workers = 2;
    }

    void writeBuild() {
        dir.write("build/velaclient.exe", "#!/bin/sh\necho client\n");
        dir.write("build/art/loading.jpg", std::string("\xff\xd8\xff\xe0 picture", 12));
        dir.write("build/data/maps/one.pak", std::string(50000, 'm'));
        // The one name with capitals in this build; expectedInstall lowers it to data/intro.txt.
        dir.write("build/data/Intro.TXT", "installs in lower case");
        dir.write("build/data/empty.txt", "");
        // Signed in the build already: publishing signs it again to the same
        // bytes, so the installed copy still equals the build's.
        fs::create_directories(dir.file("build/plugins"));
        fs::copy_file(VELA_PLUGIN_OK, dir.file("build/plugins/demo.so"));
        std::string signError;
        ASSERT_TRUE(platform::signFile(dir.file("build/plugins/demo.so"), dir.file("private.pem"),
                                       signError));
        // The archive's contents lie outside build, so that readTree of the build does not list
        // them and expectedInstall can add them itself.
        dir.write("pack/music/theme.ogg", "la la la");
        dir.write("pack/music/credits.txt", "thanks");
        fs::create_directories(dir.file("build/packs"));
        // The last argument names what is inside pack, so archive entries begin with music/ and
        // not with pack/.
        auto made =
            platform::runAndWait({defaultExtractorPath(), "a", "-bd",
                                  dir.file("build/packs/music.7z"), dir.file("pack") + "/*"});
        ASSERT_EQ(made.exitStatus, 0);
    }

    // The build as a client holds it: names in lower case, archives
    // replaced by what they contain.
    Tree expectedInstall() {
        Tree expected;
        for (const auto& [name, bytes] : readTree(dir.file("build"))) {
            std::string installedName = name;
            toLowerInPlace(installedName);
            if (name != "packs/music.7z") {
                expected[installedName] = bytes;
            }
        }
        for (const auto& [name, bytes] : readTree(dir.file("pack"))) {
            // Entry names are used as they are: the archive's contents are expected in the install
            // root, for instance as music/theme.ogg, not under packs.
            expected[name] = bytes;
        }
        return expected;
    }

    // The files the engine keeps for itself left out.
    Tree installed() {
        Tree tree = readTree(dir.file("install"));
        tree.erase("s3ver.dat");
        tree.erase("s3ver.dat.lock");
        return tree;
    }

    bool publish(const std::string& id) {
        // options lives in the fixture, so settings such as previousVersionFolder carry over to
        // the next call; the report is dropped.
        PublishReport report;
        options.versionId = id;
        return publishBuild(options, report, error);
    }

    // One update run of the install folder from version id; the messages
    // the engine posted.
    std::vector<RecordingWindow::Message> update(const std::string& id) {
        RecordingWindow window;
        UpdateThread engine;
        engine.setLocalRoot(dir.file("install"));
        engine.setServer(server.hostPort() + "/" + id + "/");
        engine.setWindow(&window);
        engine.setPublisherKey(dir.file("public.pem"));
        engine.start();
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        // The waiting happens in the condition, so the body is empty. Either final message ends
        // the loop, and the deadline of 60 seconds ends it if neither comes.
        while (!window.waitFor(kUpdateDone, 20) && !window.waitFor(kUpdateFailed, 0) &&
               std::chrono::steady_clock::now() < deadline) {
        }
        engine.stop();
        // Checked after stop; a failed update shows the engine's own text. This does not end the
        // test, so the messages are still returned.
        EXPECT_TRUE(window.waitFor(kUpdateDone, 0)) << engine.errorText();
        return window.messages();
    }

    static std::vector<intptr_t> itemMessages(const std::vector<RecordingWindow::Message>& all) {
        std::vector<intptr_t> items;
        for (const RecordingWindow::Message& message : all) {
            if (message.wParam == kUpdateItem) {
                items.push_back(message.lParam);
            }
        }
        return items;
    }

    // Declared before server, whose initialiser calls dir.file. Members are built in this order
    // and destroyed in reverse, so the server goes before its folder.
    TempDir dir;
    NginxServer server{dir.file("channel")};
    PublishOptions options;
    std::string error;
};

TEST_F(PublishAndUpdate, TheInstalledTreeIsTheBuild) {
    ASSERT_TRUE(publish("1")) << error;
    update("1");
    EXPECT_EQ(installed(), expectedInstall());
}

TEST_F(PublishAndUpdate, ASecondVersionFetchesOnlyWhatChanged) {
    ASSERT_TRUE(publish("1")) << error;
    update("1");
    // Same length but different bytes, so the size alone would not reveal the change.
    dir.write("build/data/maps/one.pak", std::string(50000, 'n'));
    // Gives publishBuild the old manifest to compare with; the expectation of a single fetch below
    // depends on it.
    options.previousVersionFolder = dir.file("channel/1");
    ASSERT_TRUE(publish("2")) << error;

    std::vector<intptr_t> fetched = itemMessages(update("2"));
    EXPECT_EQ(fetched, std::vector<intptr_t>{1 * 65536 + 1}) << "one item of one";
    EXPECT_EQ(installed(), expectedInstall());
    // A repeated run against the same version must find the install complete.
    EXPECT_TRUE(itemMessages(update("2")).empty()) << "nothing left to fetch";
}

}  // namespace
