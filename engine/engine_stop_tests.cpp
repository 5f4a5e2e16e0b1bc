/*
 * Runs a real update engine against a scripted server, lets it get into slow work and measures how
 * long stopping takes. Each test sets the items and prepares the install folder first, then calls
 * the fixture's stopAfter, and last looks at what the stopped run left on disk. The two kinds of
 * slow work are reading a big file and waiting for an external extractor.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/archive_extraction.h"
#include "engine/engine_test_support.h"
#include "engine/file_state_cache.h"
#include "engine/local_record.h"
#include "engine/manifest_writer.h"
#include "engine/update_thread.h"
#include "platform/file_facts.h"
#include "tests/support/log_capture.h"
#include "tests/support/recording_window.h"
#include "tests/support/scripted_server.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// A person who closes the updater's window waits no longer than this.
constexpr std::chrono::seconds kPromptStop{1};

FileItem itemOf(const std::string& name, const std::string& file) {
    FileItem made;
    made.name = name;
    made.file = file;
    made.version = 1;
    return made;
}

// An engine stopped while it is busy with something slow of its own.
class EngineStop : public testing::Test {
  protected:
    EngineStop() {
        engine.setLocalRoot(dir.path());
        engine.setWindow(&window);
        engine.setPublisherKey(TestPublisher::instance().publicKey());
        engine.setParallelFetches(1);
    }

    // Starts a run against these replies and stops it once the server has
    // seen `connections` and a little more time has passed; returns how long
    // the stop took.
    Clock::duration stopAfter(std::vector<ServerScript> replies, int connections) {
        // The manifest is printed from the items as they are now, so a test must set them before
        // this call.
        const std::string manifest = printManifest(items, ManifestStyle::kPublished);
        // The manifest's reply goes in front of the caller's, and its connection counts too: 1
        // waits for the manifest alone, 2 for one more fetch.
        replies.insert(replies.begin(), ServerScript::reply(httpOk(manifest)));
        server = std::make_unique<ScriptedServer>(std::move(replies));
        engine.setServer(server->hostPort() + "/game/v1");
        engine.start();
        // An expectation, not an assertion: GoogleTest's fatal assertions cannot be used in a
        // function that returns a value. The engine is stopped even when this fails.
        EXPECT_TRUE(server->waitForConnections(connections, 5000));
        // The server sees a connection before the engine has dealt with the reply; the pause gives
        // it time to reach the slow work. It is not part of the measured time.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        const auto stopping = Clock::now();
        engine.stop();
        return Clock::now() - stopping;
    }

    std::string record() const { return dir.file("s3ver.dat"); }

    TempDir dir;
    RecordingWindow window;
    LogCapture log;
    UpdateThread engine;
    std::vector<FileItem> items;
    std::unique_ptr<ScriptedServer> server;
};

TEST_F(EngineStop, ReadingABigFileEndsAndLeavesNoWordOfIt) {
    FileItem big = itemOf("big", "big.bin");
    big.check = "0123456789abcdef0123456789abcdef";
    items = {big};
    // Grows an empty file to 1 GiB without writing its bytes, which is quick and on many file
    // systems takes hardly any room, yet a reader still has the full length to go through.
    fs::resize_file(dir.write("big.bin", ""), uint64_t{1} << 30);
    // The record is written from the same items as the manifest, so both name the same version of
    // the file.
    ASSERT_EQ(writeLocalRecord(record(), items), RecordWrite::kWritten);

    EXPECT_LT(stopAfter({}, 1), kPromptStop);
    const FileStateCache states =
        FileStateCache::load(record() + FileStateCache::kSuffix, dir.path());
    // A read that was cut off has no full MD5, so the saved states must not vouch for one. The
    // record written before the run must still hold its one item.
    EXPECT_FALSE(states.vouchedMd5("big.bin", *platform::fileFactsOf(dir.file("big.bin"))));
    EXPECT_EQ(readLocalRecord(record()).size(), 1u);
}

TEST_F(EngineStop, AnExtractorAtWorkIsEndedAndItsArchiveNotRecorded) {
    TempDir tools;
    // Lists as 7-Zip does, then takes its time over the unpacking.
    const std::string extractor =
        tools.write("7z", "#!/bin/sh\n[ \"$1\" = l ] && exec '" + defaultExtractorPath() +
                              "' \"$@\"\nsleep 30\n");
    // A freshly written script needs the right to be executed before the engine can start it.
    fs::permissions(extractor, fs::perms::owner_exec, fs::perm_options::add);
    engine.setExtractorPathForTesting(extractor);
    FileItem archive = itemOf("a", "a.7z");
    archive.unzip = "1";
    items = {archive};
    // The archive is made outside the install folder, so the engine can get it just from the
    // server's reply.
    TempDir source;
    source.write("content/a.txt", "a");
    makeArchive(source.file("content"), source.file("a.7z"));

    // Two connections, the manifest's and the archive's, so the stop comes after the archive was
    // asked for.
    EXPECT_LT(stopAfter({ServerScript::reply(httpOk(TempDir::read(source.file("a.7z"))))}, 2),
              kPromptStop);
    // The archive was fetched but its unpacking did not end, so the record must not name it as
    // installed.
    EXPECT_TRUE(readLocalRecord(record()).empty());
    EXPECT_FALSE(fs::exists(dir.file("a.txt")));
}

}  // namespace
