/*
 * Checks the INI reader on short texts held in memory. The parsed helper puts a text into a stream
 * and returns the filled reader, which the tests query through get or by looking at its sections.
 * The line rules sit in one table, where a new rule needs only a new row.
 */
#include "base/ini_file.h"

#include <gtest/gtest.h>

#include "base/mem_stream.h"

namespace {

IniFile parsed(const std::string& text) {
    auto stream = MemStream::create(static_cast<uint32_t>(text.size()));
    stream->write(static_cast<uint32_t>(text.size()), text.data());
    IniFile ini;
    ini.parse(stream.get());
    return ini;
}

TEST(IniFile, ReadsAVariantTableWithCommentsInAnyCase) {
    IniFile ini = parsed(
        "[srv]\r\n"
        "amount = 3\r\n"
        "0=alpha  \\\\ comment\r\n"
        "// whole-line comment\r\n"
        "1=beta\r\n");
    ASSERT_EQ(ini.sections.size(), 1u);
    EXPECT_EQ(ini.sections[0]->name, "srv");
    // The three items are amount, 0 and 1; the whole-line comment leaves no item behind.
    EXPECT_EQ(ini.sections[0]->items.size(), 3u);
    EXPECT_EQ(ini.get("SRV", "AMOUNT"), "3");
    EXPECT_EQ(ini.get("srv", "0"), "alpha");
    EXPECT_EQ(ini.get("srv", "1"), "beta");
    EXPECT_EQ(ini.get("srv", "missing"), "");
    EXPECT_EQ(ini.get("other", "amount"), "");
}

TEST(IniFile, LineRulesTable) {
    struct Case {
        const char* name;
        const char* text;
        const char* section;
        const char* key;
        const char* value;
    };
    // The texts are C++ literals, so four backslashes stand for two in the parsed line, which
    // start a comment, and two stand for a single one, which is kept.
    const Case cases[] = {
        {"double backslash cuts", "[s]\nk=a\\\\b\n", "s", "k", "a"},
        {"single backslash stays", "[s]\nk=a\\b\n", "s", "k", "a\\b"},
        {"spaces inside brackets", "[  x ]\nk=v\n", "x", "k", "v"},
        {"tabs inside brackets", "[\tx\t]\nk=v\n", "x", "k", "v"},
        {"bracket without close is an item", "[s]\n[x\n", "s", "[x", ""},
        {"key without equals", "[s]\n  lonely  \n", "s", "lonely", ""},
        {"lines before a section are ignored", "k=early\n[s]\nk=late\n", "s", "k", "late"},
        {"first of two same sections wins", "[s]\nk=1\n[S]\nk=2\n", "s", "k", "1"},
        {"value keeps inner equals", "[s]\nk = a=b \n", "s", "k", "a=b"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(parsed(c.text).get(c.section, c.key), c.value) << c.name;
    }
}

TEST(IniFile, SecondParseAppendsAfterTheFirst) {
    IniFile ini = parsed("[s]\nk=first\n");
    // 10 is the exact length of the text written next: three characters, a newline, five
    // characters and a newline.
    auto more = MemStream::create(10);
    more->write(10, "[s]\nk=new\n");
    ini.parse(more.get());
    // A null stream must leave the two sections in place, which the count below confirms.
    ini.parse(nullptr);
    EXPECT_EQ(ini.sections.size(), 2u);
    EXPECT_EQ(ini.get("s", "k"), "first");
}

TEST(IniFile, EmptyStreamGivesNoSections) {
    EXPECT_TRUE(parsed("").sections.empty());
}

}  // namespace
