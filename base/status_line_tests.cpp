/*
 * Checks the status line's text and its width on the terminal, mostly through tables of named
 * rows. Small builders fill a TransferStatus for each kind of progress: bytes, percent or a
 * pending retry. A sweep over many widths then checks the two rules that hold for every line: it
 * fits, and no character is split.
 */
#include "base/status_line.h"

#include <gtest/gtest.h>

#include "tests/support/named_rows.h"

namespace {

// The leading string of each row initializes the NamedRow base; the row's own fields follow in
// order.
struct ByteRow : NamedRow {
    uint64_t bytes;
    const char* text;
};

class ByteCountTest : public testing::TestWithParam<ByteRow> {};

TEST_P(ByteCountTest, PicksTheUnit) {
    EXPECT_EQ(formatByteCount(GetParam().bytes), GetParam().text);
}

// 1023 is the last value shown in bytes. Two decimals need both GiB or above and a value below 10,
// so 12 MiB shows "12.0" while 1288490189 bytes, about 1.2 GiB, show "1.20".
INSTANTIATE_TEST_SUITE_P(
    Units, ByteCountTest,
    testing::Values(ByteRow{"Zero", 0, "0 B"}, ByteRow{"BelowAKibibyte", 1023, "1023 B"},
                    ByteRow{"OneAndAHalfKibibytes", 1536, "1.5 KiB"},
                    ByteRow{"TwelveMebibytes", 12 * 1024 * 1024, "12.0 MiB"},
                    ByteRow{"SmallGibibytesKeepTwoDecimals", 1288490189, "1.20 GiB"}),
    RowName());

struct LineRow : NamedRow {
    TransferStatus status;
    size_t width;
    const char* line;
};

class StatusLineTest : public testing::TestWithParam<LineRow> {};

TEST_P(StatusLineTest, Reads) {
    const std::string line = formatStatusLine(GetParam().status, GetParam().width);
    EXPECT_EQ(line, GetParam().line);
}

// The percent stays -1 and the retry cause empty, so the progress text is built from the byte
// counts and the rate.
TransferStatus transfer(std::string item, uint64_t done, uint64_t total, uint64_t rate) {
    TransferStatus status;
    status.item = std::move(item);
    status.bytesDone = done;
    status.bytesTotal = total;
    status.bytesPerSecond = rate;
    return status;
}

// A retry cause replaces the byte progress altogether. The wait rounds up to whole seconds: (3500
// + 999) / 1000 gives 4, so a wait under a second never reads as 0.
TransferStatus retrying() {
    TransferStatus status;
    status.item = "config.xml";
    status.retryCause = "connection refused by 127.0.0.1:8080";
    status.attempt = 3;
    status.attempts = 999;
    status.retryInMs = 3500;
    return status;
}

// The percent shows only because both byte counts stay 0.
TransferStatus percentOnly() {
    TransferStatus status;
    status.item = "file 2 of 8";
    status.percent = 41;
    return status;
}

// In the 40-column row the progress takes 14 columns and the gap 2, leaving 24 for the name: "..."
// and its last 21. At 16 columns "data/big.7z" stays whole, since a name may keep 12 columns
// however little room is left, and the finished line is cut instead. In the left-out row 9 columns
// remain after the dots: ".pak" takes 4, two wide characters 4, and the last column stays unused.
// The literal with "\xb2" is split because a following "b" would be read as part of the
// hexadecimal escape.
INSTANTIATE_TEST_SUITE_P(
    Rows, StatusLineTest,
    testing::Values(
        LineRow{"BytesAndRate", transfer("data/big.7z", 1536 * 1024, 12 * 1024 * 1024, 830 * 1024),
                80, "data/big.7z  1.5 MiB of 12.0 MiB  830.0 KiB/s"},
        LineRow{"UnknownTotal", transfer("a.dll", 2048, 0, 0), 80, "a.dll  2.0 KiB"},
        LineRow{"PercentWithoutBytes", percentOnly(), 80, "file 2 of 8  41%"},
        LineRow{"RetryNamesCauseAttemptAndWait", retrying(), 80,
                "config.xml  connection refused by 127.0.0.1:8080, retry 3 of 999 in 4 s"},
        LineRow{"LongNameKeepsItsEnd",
                transfer("data/levels/chapter_one/terrain_textures.7z", 100, 200, 0), 40,
                "...e/terrain_textures.7z  100 B of 200 B"},
        LineRow{"NarrowTerminalCutsTheEnd", transfer("data/big.7z", 1024, 2048, 0), 16,
                "data/big.7z  1.0"},
        // "岚烬/地图.pak  1 B" takes 18 columns.
        LineRow{"ChineseNameExactFit", transfer("岚烬/地图.pak", 1, 0, 0), 18,
                "岚烬/地图.pak  1 B"},
        LineRow{"ChineseNameOneColumnShort", transfer("岚烬/地图.pak", 1, 0, 0), 17,
                ".../地图.pak  1 B"},
        LineRow{"WideCharactersTakeTwoColumns", transfer("岚烬岚烬岚烬岚烬岚烬岚烬.pak", 1, 0, 0),
                20, "...岚烬岚烬.pak  1 B"},
        LineRow{"WideCharacterThatWouldBeHalvedIsLeftOut",
                transfer("岚烬岚烬岚烬岚烬岚烬岚烬.pak", 1, 0, 0), 16, "...岚烬.pak  1 B"},
        LineRow{"MixedNameKeepsItsEnd", transfer("data/岚烬_levels/第一章/地形.7z", 100, 200, 0),
                42, "..._levels/第一章/地形.7z  100 B of 200 B"},
        LineRow{"FullwidthCharactersTakeTwoColumns", transfer("ＶＥＬＡ.pak", 1, 0, 0), 17,
                "ＶＥＬＡ.pak  1 B"},
        LineRow{"CombiningMarkTakesNoColumn", transfer("cafe\u0301.txt", 1, 0, 0), 13,
                "cafe\u0301.txt  1 B"},
        LineRow{"MarksGoWithTheirCharacter", transfer("xxxxxxxe\u0301\u0301123456789", 1, 0, 0), 17,
                "...123456789  1 B"},
        LineRow{"NarrowTerminalNeverHalvesAWideCharacter", transfer("地图.pak", 1024, 2048, 0), 3,
                "地"},
        LineRow{"ControlCharactersShowAsQuestionMarks", transfer("a\x1b[2J\rb", 1, 0, 0), 80,
                "a?[2J?b  1 B"},
        LineRow{"BytesThatAreNotUtf8ShowAsQuestionMarks",
                transfer("a\xff\xe5\xb2"
                         "b",
                         1, 0, 0),
                80, "a???b  1 B"}),
    RowName());

// Every sequence whole: a lead byte followed by exactly its continuation bytes.
bool wholeUtf8(const std::string& text) {
    for (size_t at = 0; at < text.size();) {
        const unsigned char lead = static_cast<unsigned char>(text[at]);
        const size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
        for (size_t i = 1; i < length; ++i) {
            // A sequence that runs past the end fails too, as a cut inside the last character
            // would leave it.
            if (at + i >= text.size() ||
                (static_cast<unsigned char>(text[at + i]) & 0xC0) != 0x80) {
                return false;
            }
        }
        at += length;
    }
    return true;
}

TEST(StatusLineTest, NeverWiderThanTheTerminalNorSplitsACharacter) {
    // The name mixes wide characters, a combining mark and ASCII, so cuts fall next to each kind
    // as the width grows.
    TransferStatus mixed = transfer("数据/岚烬 café\u0301/地图_01.pak", 1536, 4096, 2048);
    // Width 0 must give an empty line. Small widths matter most: the name keeps up to 12 columns
    // there, so only the final cut makes the line fit.
    for (size_t width = 0; width < 90; ++width) {
        for (const TransferStatus& status : {retrying(), mixed}) {
            const std::string line = formatStatusLine(status, width);
            EXPECT_LE(displayColumns(line), width) << width;
            EXPECT_TRUE(wholeUtf8(line)) << width << ": " << line;
        }
    }
}

struct ColumnRow : NamedRow {
    const char* text;
    size_t columns;
};

class DisplayColumnsTest : public testing::TestWithParam<ColumnRow> {};

TEST_P(DisplayColumnsTest, Counts) {
    EXPECT_EQ(displayColumns(GetParam().text), GetParam().columns);
}

// Bytes that form no character count one column each, so the truncated two-byte sequence takes 2.
// The joiner adds nothing to the "a" before it. Halfwidth katakana lie outside the double-width
// ranges and take one column each.
INSTANTIATE_TEST_SUITE_P(
    Characters, DisplayColumnsTest,
    testing::Values(ColumnRow{"Ascii", "abc", 3}, ColumnRow{"Chinese", "岚烬", 4},
                    ColumnRow{"Fullwidth", "ＡＢ", 4}, ColumnRow{"HalfwidthKatakana", "ｱｲ", 2},
                    ColumnRow{"Hangul", "한국", 4}, ColumnRow{"Emoji", "\U0001F642", 2},
                    ColumnRow{"ExtensionB", "\U00020000", 2},
                    ColumnRow{"CombiningMark", "e\u0301", 1},
                    ColumnRow{"ZeroWidthJoiner", "a\u200Db", 2}, ColumnRow{"StrayByte", "\xff", 1},
                    ColumnRow{"TruncatedSequence", "\xe5\xb2", 2}),
    RowName());

TEST(StatusLineTest, RedrawnLineOverwritesAndPlainLineEnds) {
    EXPECT_EQ(redrawnLine("x"), "\rx\x1b[K");
    EXPECT_EQ(plainLine("x"), "x\n");
}

}  // namespace
