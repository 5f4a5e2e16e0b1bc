#include "engine/item_contents.h"

#include <gtest/gtest.h>

#include <string>

#include "base/md5.h"
#include "tests/support/log_capture.h"
#include "tests/support/test_data.h"

namespace {

FileItem itemOf(const std::string& size, const std::string& unzip = "",
                const std::string& check = "") {
    FileItem item;
    item.name = "item";
    item.size = size;
    item.unzip = unzip;
    item.check = check;
    return item;
}

TEST(ItemContents, TheBodyLimitFollowsTheStatedSize) {
    EXPECT_EQ(bodyLimitOf(itemOf("1000", "raw")), 1000u);
    EXPECT_EQ(bodyLimitOf(itemOf("1000", "1")), 1000u);
    EXPECT_GT(bodyLimitOf(itemOf("1000")), 1000u);
    EXPECT_LT(bodyLimitOf(itemOf("1000")), 1000u + 128 * 1024);
    EXPECT_GT(bodyLimitOf(itemOf("10000000")), 10000000u + 10000000u / 32);
    // Without a size an item is held to the most one item may be.
    EXPECT_EQ(bodyLimitOf(itemOf("", "raw")), bodyLimitOf(itemOf("junk", "raw")));
    EXPECT_EQ(statedSize(itemOf(" 12abc")), 12u);
    EXPECT_FALSE(statedSize(itemOf("-1")));
    EXPECT_FALSE(statedSize(itemOf("99999999999999999999999")));
}

// Data that does not compress must still fit the limit of its packed form.
TEST(ItemContents, PackedDataThatDoesNotCompressFitsItsLimit) {
    std::string noise(300000, '\0');
    uint32_t state = 1;
    for (char& c : noise) {
        state = state * 1103515245u + 12345u;
        c = static_cast<char>(state >> 23);
    }
    EXPECT_LE(packLzmaAlone(noise).size(), bodyLimitOf(itemOf(std::to_string(noise.size()))));
}

struct CheckCase {
    const char* name;
    FileItem item;
    std::string delivered;
    ContentsCheck verdict;
    std::string logLine;
};

TEST(ItemContents, OnlyContentsOfTheStatedSizeAndDigestPass) {
    const std::string body = "contents";
    const std::string digest = md5OfData(body.data(), body.size());
    std::string truncated = packLzmaAlone(std::string(100000, 'z'));
    truncated.resize(truncated.size() / 2);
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
        RefPtr<MemStream> contents;
        EXPECT_EQ(checkContents(c.item, memStreamOf(c.delivered), contents), c.verdict);
        if (c.verdict == ContentsCheck::kGood) {
            ASSERT_TRUE(contents);
            EXPECT_EQ(std::string(contents->data(), contents->size()),
                      c.item.unzip.empty() ? body : c.delivered);
        } else {
            EXPECT_FALSE(contents);
            EXPECT_EQ(log.count(c.logLine), 1);
        }
    }
}

}  // namespace
