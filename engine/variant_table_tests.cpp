/*
 * Runs chooseVariant against one shared, parsed table with a usable section, one without an amount
 * and one whose amount is 0. Each item starts with an old check, so a success shows it replaced
 * and a refusal shows it kept.
 */
#include "engine/variant_table.h"

#include <gtest/gtest.h>

#include "tests/support/test_data.h"

namespace {

IniFile tableOf(const std::string& text) {
    IniFile table;
    table.parse(memStreamOf(text).get());
    return table;
}

const IniFile kTable = tableOf(
    "[skin]\namount=3\n0=aaaa\n1=bbbb\n2=cccc\n"
    "[none]\n0=aaaa\n"
    "[zero]\namount=0\n0=aaaa\n");

TEST(VariantTable, TheSelectorPicksAVariantModuloTheAmount) {
    // With amount 3, 7 gives 1 and 5 gives 2; 0xFFFFFFFF is divisible by 3 and gives 0, which it
    // would not if read as a signed -1.
    const std::pair<uint32_t, int32_t> cases[] = {{0, 0}, {7, 1}, {0xFFFFFFFFu, 0}, {5, 2}};
    for (auto [selector, index] : cases) {
        FileItem item;
        item.name = "skin";
        item.file = "skins/skin.pak";
        item.verdata = "skinset";
        item.check = "old";
        ASSERT_TRUE(chooseVariant(kTable, selector, item)) << selector;
        EXPECT_EQ(item.variantIndex, index);
        EXPECT_EQ(item.check, std::string(4, static_cast<char>('a' + index)));
        EXPECT_EQ(variantFilePath(item), "/skinset/" + std::to_string(index) + "/skins/skin.pak");
    }
}

TEST(VariantTable, WithoutAnAmountThereIsNoVariant) {
    for (const char* name : {"none", "zero", "absent"}) {
        FileItem item;
        item.name = name;
        item.check = "old";
        EXPECT_FALSE(chooseVariant(kTable, 1, item)) << name;
        EXPECT_EQ(item.check, "old");
        EXPECT_EQ(item.variantIndex, -1);
    }
}

}  // namespace
