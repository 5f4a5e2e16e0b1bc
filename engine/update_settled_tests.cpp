#include <gtest/gtest.h>

#include <functional>

#include "engine/update_test_fixture.h"

namespace {

// Once a run found every item in place, the next with the same manifest
// looks at nothing but the files' facts. Whatever it decided from that
// changes makes a run decide item by item again, and settle anew.
TEST_F(CheckedFiles, ASettledInstallIsConfirmedFromFactsAloneUntilWhatItRestsOnChanges) {
    installAndSettle();
    run(repliesFor({}));
    EXPECT_EQ(messages().back(), kDone);
    EXPECT_EQ(settledRuns(), 1);

    struct Row {
        const char* name;
        std::function<void()> change;
        std::vector<std::string> fetched;
    };
    const Row rows[] = {
        {"a newer item in the manifest", [&] { items[0].version = 2; }, {"a"}},
        {"an item recorded at an older version",
         [&] {
             std::vector<FileItem> recorded = readLocalRecord(record());
             recorded[1].version = 0;
             ASSERT_EQ(writeLocalRecord(record(), recorded), RecordWrite::kWritten);
         },
         {"b"}},
        {"a file of another size", [&] { dir.write("files/c.txt", "short"); }, {"c"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        letTimeResolutionPass();
        row.change();
        log.clear();
        window.clear();
        run(repliesFor(row.fetched));
        EXPECT_EQ(messages().back(), kDone);
        EXPECT_EQ(settledRuns(), 0);
        EXPECT_EQ(server->connectionCount(), static_cast<int>(row.fetched.size() + 1));
        // What was put in place is read once, then the install settles.
        letTimeResolutionPass();
        run(repliesFor({}));
        letTimeResolutionPass();
        log.clear();
        run(repliesFor({}));
        EXPECT_EQ(settledRuns(), 1);
    }

    engine.setVerifyFiles(true);
    log.clear();
    run(repliesFor({}));
    EXPECT_EQ(messages().back(), kDone);
    EXPECT_EQ(settledRuns(), 0);
}

// An archive is deleted once unpacked; its item, without a check sum and
// allowed to miss its file, settles on the record alone.
TEST_F(CheckedFiles, AnItemAllowedToMissItsFileStillSettles) {
    FileItem archive = item("d", "files/d.txt");
    archive.path = "files";
    archive.unzip = "raw";
    archive.igorneFile = "1";
    archive.size = std::to_string(contents("d").size());
    items.push_back(archive);
    run(repliesFor({"a", "b", "c", "d"}));
    fs::remove(file("d"));
    letTimeResolutionPass();
    run(repliesFor({}));
    letTimeResolutionPass();
    log.clear();
    run(repliesFor({}));
    EXPECT_EQ(messages().back(), kDone);
    EXPECT_EQ(settledRuns(), 1);
    EXPECT_FALSE(fs::exists(file("d")));
}

}  // namespace
