/*
 * Exercises staging on a real temporary folder: the verdicts of finish() on good and bad bodies,
 * what a second ItemStaging finds in the same folder, and how a failing disk is reported. The
 * tests drive the object as a fetch does, with restartAt(), write() and finish() in that order.
 * The shared VHttp makes no request, so there is no validator, and continuing a part is covered
 * only by its refusal.
 */
#include "engine/item_staging.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "base/md5.h"
#include "net/vhttp.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_data.h"

namespace {

// An empty unzip makes the item packed; an empty size or check leaves that property unstated.
FileItem itemOf(const std::string& size, const std::string& unzip = "",
                const std::string& check = "") {
    FileItem item;
    item.name = "item";
    item.version = 1;
    item.size = size;
    item.unzip = unzip;
    item.check = check;
    return item;
}

class ItemStagingTest : public ::testing::Test {
  protected:
    // Delivers body in pieces of a few bytes, as the network does.
    ContentsCheck deliver(ItemStaging& staging, const std::string& body) {
        EXPECT_TRUE(staging.restartAt(0, body.size()));
        // Eight bytes arrive as seven and one, so decoder and digests must carry their state
        // across calls. An empty body makes no write() and goes straight to finish().
        for (size_t at = 0; at < body.size(); at += 7) {
            EXPECT_TRUE(staging.write(body.data() + at, std::min<size_t>(7, body.size() - at)));
        }
        return staging.finish();
    }
    std::string folder() const { return dir.path() + "/"; }

    TempDir dir;
    VHttp http;
};

struct CheckCase {
    const char* name;
    FileItem item;
    std::string delivered;
    ContentsCheck verdict;
    std::string logLine;
};

TEST_F(ItemStagingTest, OnlyContentsOfTheStatedSizeAndDigestPass) {
    const std::string body = "contents";
    const std::string digest = md5OfData(body.data(), body.size());
    // The case that uses this states no size, so only the decoder can notice that the stream
    // breaks off.
    std::string truncated = packLzmaAlone(std::string(100000, 'z'));
    truncated.resize(truncated.size() / 2);
    // The case with other bytes also delivers eight of them, so it passes the size test and
    // reaches the MD5.
    const CheckCase cases[] = {
        {"packed", itemOf("8", "", digest), packLzmaAlone(body), ContentsCheck::kGood, ""},
        {"raw", itemOf("8", "raw", digest), body, ContentsCheck::kGood, ""},
        {"no size, no digest", itemOf(""), packLzmaAlone(body), ContentsCheck::kGood, ""},
        {"empty", itemOf("0", "raw", md5OfData("", 0)), "", ContentsCheck::kGood, ""},
        {"does not unpack", itemOf(""), truncated, ContentsCheck::kNotUnpacked, "unzip item err"},
        {"unpacks past the size", itemOf("7"), packLzmaAlone(body), ContentsCheck::kNotUnpacked,
         "unzip item err"},
        {"short", itemOf("9", "raw"), body, ContentsCheck::kWrongSize,
         "Size of item is 8 bytes, the manifest says 9"},
        {"other bytes", itemOf("8", "raw", digest), "CONTENTS", ContentsCheck::kWrongDigest,
         "MD5 of item is " + md5OfData("CONTENTS", 8) + ", the manifest says " + digest},
    };
    for (const CheckCase& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        ItemStaging staging(c.item, folder(), http);
        EXPECT_EQ(deliver(staging, c.delivered), c.verdict);
        if (c.verdict == ContentsCheck::kGood) {
            EXPECT_EQ(TempDir::read(staging.contentsPath()),
                      c.item.unzip.empty() ? body : c.delivered);
        } else {
            EXPECT_EQ(log.count(c.logLine), 1);
        }
        // The cases share one item name and so the same paths; without this, files of one case
        // would meet the next.
        staging.discard();
        EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
    }
}

TEST_F(ItemStagingTest, AStagedItemServesTheNextRunOnlyWhileTheManifestStillNamesIt) {
    const std::string body(5000, 'b');
    const FileItem item = itemOf("5000", "", md5OfData(body.data(), body.size()));
    {
        ItemStaging first(item, folder(), http);
        EXPECT_FALSE(first.complete());
        ASSERT_EQ(deliver(first, packLzmaAlone(body)), ContentsCheck::kGood);
    }
    EXPECT_TRUE(ItemStaging(item, folder(), http).complete());
    FileItem newer = item;
    // Name, size and digest stay the same: the version line of the note alone must void the staged
    // file.
    newer.version = 2;
    EXPECT_FALSE(ItemStaging(newer, folder(), http).complete());
    // Contents changed on the disk no longer count as staged.
    ItemStaging again(item, folder(), http);
    // The replacement is 5000 bytes long too, so the size test passes and only the MD5 can turn it
    // down.
    dir.write(std::filesystem::path(again.contentsPath()).filename().string(),
              std::string(5000, 'x'));
    EXPECT_FALSE(ItemStaging(item, folder(), http).complete());
}

TEST_F(ItemStagingTest, AFullDiskEndsTheBodyAndIsNamed) {
    ItemStaging staging(itemOf("70000", "raw"), folder(), http);
    ASSERT_TRUE(staging.restartAt(0, 70000));
    LogCapture log;
    {
        FileSizeLimit diskFull(1000);
        // This is more than stdio usually buffers, so the limit is met inside write() and not
        // first at the flush in finish().
        EXPECT_FALSE(staging.write(std::string(70000, 'b').data(), 70000));
    }
    EXPECT_EQ(staging.writeError(), EFBIG);
    EXPECT_EQ(log.count("Write file " + staging.contentsPath() + " err"), 1);
    EXPECT_EQ(log.count(staging.contentsPath() + ": File too large"), 1);
    // The limit's scope has ended, yet the recorded error still decides the result.
    EXPECT_EQ(staging.finish(), ContentsCheck::kNotStored);
}

TEST_F(ItemStagingTest, APartWithoutAValidatorIsNotContinued) {
    const FileItem item = itemOf("5000", "raw");
    {
        ItemStaging first(item, folder(), http);
        ASSERT_TRUE(first.restartAt(0, 5000));
        // Leaving the scope without finish() closes the file but keeps it, as a stopped run would:
        // 100 bytes, and a note with an empty validator line.
        ASSERT_TRUE(first.write(std::string(100, 'a').data(), 100));
    }
    ItemStaging next(item, folder(), http);
    EXPECT_EQ(next.resumeFrom(), 0u);
    // And a resumed body it did not ask for is refused.
    EXPECT_FALSE(next.restartAt(100, 4900));
}

// Without a validator no later run can ask for the same body again, so a
// packed item in flight holds its contents only.
TEST_F(ItemStagingTest, APackedPartKeepsNoBodyThatCouldNotBeContinued) {
    const std::string body = packLzmaAlone(std::string(50000, 'p'));
    ItemStaging staging(itemOf("50000"), folder(), http);
    ASSERT_TRUE(staging.restartAt(0, body.size()));
    ASSERT_TRUE(staging.write(body.data(), body.size() / 2));
    EXPECT_FALSE(std::filesystem::exists(staging.contentsPath() + ".body"));
    EXPECT_TRUE(std::filesystem::exists(staging.contentsPath()));
    // The decoder in memory carries on from the first half, so the absent .body file does not
    // matter within one run.
    ASSERT_TRUE(staging.write(body.data() + body.size() / 2, body.size() - body.size() / 2));
    EXPECT_EQ(staging.finish(), ContentsCheck::kGood);
    EXPECT_EQ(TempDir::read(staging.contentsPath()), std::string(50000, 'p'));
}

}  // namespace
