/*
 * Runs whole updates against a made-up figure for the writable space and checks that one too large
 * is refused after the manifest and before the first item. The refusal must leave nothing that
 * keeps a later run from completing.
 */
#include <gtest/gtest.h>

#include "engine/update_test_fixture.h"

namespace {

TEST_F(UpdateThreadTest, AnUpdateTooLargeForTheDiskFetchesAndChangesNothing) {
    FileItem big = item("big", "big.bin");
    // With unzip set the item adds no packed body in spaceNeeded, so the need is exactly its size,
    // 12 MiB, against 4 MiB writable.
    big.unzip = "raw";
    big.size = std::to_string(12 * 1024 * 1024);
    std::string asked;
    engine.setWritableSpaceForTesting([&](const std::string& folder) {
        asked = folder;
        return std::optional<uint64_t>(4 * 1024 * 1024);
    });
    run({ServerScript::reply(httpOk(manifestOf({big})))});
    EXPECT_EQ(messages(), (Messages{{kUpdateTotalKB, 12 * 1024},
                                    {kUpdatePresentKB, 0},
                                    {kUpdateFailed, kDiskTooSmall}}));
    EXPECT_EQ(engine.errorText(), "needs 12.0 MiB free on " + dir.path() + ", 4.0 MiB available");
    EXPECT_EQ(asked, dir.path() + "/");
    EXPECT_EQ(server->connectionCount(), 1);
    EXPECT_FALSE(fs::exists(dir.file("big.bin")));
    EXPECT_FALSE(fs::exists(record()));
}

TEST_F(FullVersion, AnUpdateThatDidNotFitCompletesOnceThereIsRoom) {
    // The lambda reads this by reference, so raising it below gives the second run its room.
    uint64_t writable = 1024;
    engine.setWritableSpaceForTesting([&](const std::string&) { return writable; });
    run(replies);
    EXPECT_EQ(messages().back(), (Messages::value_type{kUpdateFailed, kDiskTooSmall}));
    EXPECT_EQ(server->connectionCount(), 1);
    EXPECT_FALSE(fs::exists(dir.file("loading.jpg")));
    writable = 1024 * 1024;
    window.clear();
    run(replies);
    EXPECT_EQ(messages().back(), kDone);
    EXPECT_EQ(TempDir::read(dir.file("notes.txt")), notesBytes);
}

}  // namespace
