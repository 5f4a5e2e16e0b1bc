/*
 * Checks whole runs from the folder's lock to the record: the order of messages, requests and
 * installed files, a repeat run that finds nothing to fetch, and how a held lock delays a second
 * engine or gives way to a stop.
 */
#include <gtest/gtest.h>

#include "engine/update_test_fixture.h"
#include "platform/file_lock.h"

namespace {

TEST_F(FullVersion, InstallsThePictureTheArchivesAndTheRestInThatOrder) {
    run(replies);
    // The total is 1 + 3 + 4 KiB plus an archive of under 1 KiB, rounded down to 8. All of it is
    // queued, so 0 is present; the second 0 is the archive's own size in whole KiB.
    EXPECT_EQ(messages(), (Messages{{kUpdateTotalKB, 8},
                                    {kUpdatePresentKB, 0},
                                    {kUpdateLoadingPicture, 0},
                                    {kUpdatePresentKB, 0},
                                    {kUpdateItem, kItemOf2 + 1},
                                    {kUpdateItem, kItemOf2 + 2},
                                    {kUpdateDone, 0}}));
    // The manifest lists the map first, but the picture and the archive are fetched ahead of the
    // remaining items, which keep their manifest order.
    EXPECT_EQ(requestLine(0), "GET /game/v1/s3ver.dat HTTP/1.1");
    EXPECT_EQ(requestLine(1), "GET /game/v1/ui/loading.jpg HTTP/1.1");
    EXPECT_EQ(requestLine(2), "GET /game/v1/packs/base.7z HTTP/1.1");
    EXPECT_EQ(requestLine(3), "GET /game/v1/data/map.pak HTTP/1.1");
    EXPECT_EQ(requestLine(4), "GET /game/v1/notes.txt HTTP/1.1");

    EXPECT_EQ(TempDir::read(dir.file("loading.jpg")), jpegBytes);
    EXPECT_EQ(TempDir::read(dir.file("maps/m1.map")), "map one");
    EXPECT_EQ(TempDir::read(dir.file("readme.txt")), "read me");
    EXPECT_FALSE(fs::exists(dir.file("base.7z")));
    EXPECT_EQ(TempDir::read(dir.file("data/map.pak")), mapBytes);
    EXPECT_EQ(TempDir::read(dir.file("notes.txt")), notesBytes);
    // Nothing of the engine's own work stays behind.
    EXPECT_FALSE(fs::exists(dir.file(".vela-work")));
    // New items are appended to the record as they are installed, so it shows install order, not
    // manifest order.
    EXPECT_EQ(recordedNames(), (std::vector<std::string>{"loading_jpg", "base", "map", "notes"}));
    // Each item's transfer reported its progress up to the whole.
    auto all = window.messages();
    EXPECT_GE(std::count(all.begin(), all.end(),
                         RecordingWindow::Message{UPDATE_MSG, kUpdatePercent, 100}),
              4);
}

TEST_F(FullVersion, ASecondRunFindsNothingToDoAndLeavesTheRecordAlone) {
    run(replies);
    std::string recordBytes = TempDir::read(record());
    auto written = fs::last_write_time(record());
    window.clear();
    run({ServerScript::reply(httpOk(manifestOf(items)))});
    // With an empty queue no sizes are posted, and the picture's message goes out without a fetch.
    EXPECT_EQ(messages(), (Messages{{kUpdateLoadingPicture, 0}, {kUpdateDone, 0}}));
    EXPECT_EQ(server->connectionCount(), 1);
    // The last phase removes and rewrites the record only when items are queued, so even its write
    // time must stay.
    EXPECT_EQ(TempDir::read(record()), recordBytes);
    EXPECT_EQ(fs::last_write_time(record()), written);
}

TEST_F(UpdateThreadTest, TwoEnginesOnOneFolderRunOneAfterTheOther) {
    ScriptedServer slow(
        {ServerScript().readRequest().pause(300).send(httpOk(manifestOf({item("a", "a")}))),
         ServerScript::reply(httpOk(packLzmaAlone("first")))});
    engine.setServer(slow.hostPort() + "/game/v1");
    engine.start();
    // The lock is taken before the manifest is requested, so a connection proves that the first
    // engine holds it.
    ASSERT_TRUE(slow.waitForConnections(1, 5000));

    RecordingWindow secondWindow;
    UpdateThread second;
    second.setLocalRoot(dir.path() + "/");
    second.setWindow(&secondWindow);
    ScriptedServer other({ServerScript::reply(httpOk(manifestOf({item("a", "a", 2)}))),
                          ServerScript::reply(httpOk(packLzmaAlone("second")))});
    second.setServer(other.hostPort() + "/game/v1");
    second.start();
    // This is shorter than the 300 ms the first server pauses, so the first run still holds the
    // lock at the check.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(other.connectionCount(), 0) << "the second engine did not wait";

    ASSERT_TRUE(secondWindow.waitFor(kUpdateDone, 10000));
    // No waiting is needed: the second engine could finish only after the first had posted its
    // last message and released the lock.
    EXPECT_TRUE(window.waitFor(kUpdateDone, 0));
    EXPECT_EQ(TempDir::read(dir.file("a")), "second");
    second.stop();
    engine.stop();
}

TEST_F(UpdateThreadTest, StopEndsAWaitForTheFoldersLock) {
    platform::FileLock other;
    ASSERT_TRUE(other.open(dir.file("s3ver.dat.lock")));
    ASSERT_TRUE(other.lock());
    ScriptedServer unused({});
    engine.setServer(unused.hostPort() + "/game/v1");
    engine.start();
    // Gives the engine time to reach its polling of the lock.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const auto stopping = Clock::now();
    engine.stop();
    EXPECT_LT(Clock::now() - stopping, std::chrono::milliseconds(500));
    // A stopped wait returns before any work starts, so nothing is requested and nothing reported.
    EXPECT_EQ(unused.connectionCount(), 0);
    EXPECT_TRUE(window.messages().empty());
}

}  // namespace
