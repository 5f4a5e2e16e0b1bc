#include "base/status_line.h"

#include <gtest/gtest.h>

namespace {

struct ByteRow {
    const char* name;
    uint64_t bytes;
    const char* text;
};

class ByteCountTest : public testing::TestWithParam<ByteRow> {};

TEST_P(ByteCountTest, PicksTheUnit) {
    EXPECT_EQ(formatByteCount(GetParam().bytes), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Units, ByteCountTest,
    testing::Values(ByteRow{"Zero", 0, "0 B"}, ByteRow{"BelowAKibibyte", 1023, "1023 B"},
                    ByteRow{"OneAndAHalfKibibytes", 1536, "1.5 KiB"},
                    ByteRow{"TwelveMebibytes", 12 * 1024 * 1024, "12.0 MiB"},
                    ByteRow{"SmallGibibytesKeepTwoDecimals", 1288490189, "1.20 GiB"}),
    [](const auto& info) { return std::string(info.param.name); });

struct LineRow {
    const char* name;
    TransferStatus status;
    size_t width;
    const char* line;
};

class StatusLineTest : public testing::TestWithParam<LineRow> {};

TEST_P(StatusLineTest, Reads) {
    const std::string line = formatStatusLine(GetParam().status, GetParam().width);
    EXPECT_EQ(line, GetParam().line);
}

TransferStatus transfer(std::string item, uint64_t done, uint64_t total, uint64_t rate) {
    TransferStatus status;
    status.item = std::move(item);
    status.bytesDone = done;
    status.bytesTotal = total;
    status.bytesPerSecond = rate;
    return status;
}

TransferStatus retrying() {
    TransferStatus status;
    status.item = "config.xml";
    status.retryCause = "connection refused by 127.0.0.1:8080";
    status.attempt = 3;
    status.attempts = 999;
    status.retryInMs = 3500;
    return status;
}

TransferStatus percentOnly() {
    TransferStatus status;
    status.item = "file 2 of 8";
    status.percent = 41;
    return status;
}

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
        LineRow{"NameCountsCharactersNotBytes", transfer("岚烬岚烬岚烬岚烬岚烬岚烬.pak", 1, 0, 0),
                20, "...岚烬岚烬岚烬岚烬.pak  1 B"},
        LineRow{"NarrowTerminalCutsTheEnd", transfer("data/big.7z", 1024, 2048, 0), 16,
                "data/big.7z  1.0"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(StatusLineTest, NeverWiderThanTheTerminal) {
    for (size_t width = 0; width < 90; ++width) {
        EXPECT_LE(formatStatusLine(retrying(), width).size(), width) << width;
    }
}

TEST(StatusLineTest, RedrawnLineOverwritesAndPlainLineEnds) {
    EXPECT_EQ(redrawnLine("x"), "\rx\x1b[K");
    EXPECT_EQ(plainLine("x"), "x\n");
}

}  // namespace
