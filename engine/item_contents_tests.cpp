#include "engine/item_contents.h"

#include <gtest/gtest.h>

#include <string>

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

}  // namespace
