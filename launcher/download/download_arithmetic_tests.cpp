#include <gtest/gtest.h>

#include "launcher/download/disk_check.h"
#include "launcher/download/progress_texts.h"

namespace {

constexpr uint64_t kMiB = 1024 * 1024;
constexpr uint64_t kGiB = 1024 * kMiB;

struct SpeedRow {
    const char* name;
    uint32_t rate;
    bool paused;
    const char* text;
};

TEST(ProgressTexts, SpeedIsKibUpTo1024ThenMibWithTwoDecimals) {
    const SpeedRow rows[] = {
        {"zero", 0, false, "0KB/S"},
        {"at the switch", 1024, false, "1024KB/S"},
        {"one above", 1025, false, "1.00MB/S"},
        {"one and a half", 1536, false, "1.50MB/S"},
        {"paused hides the rate", 5000, true, "0KB/S"},
    };
    for (const SpeedRow& row : rows) {
        EXPECT_EQ(speedText(row.rate, row.paused), row.text) << row.name;
    }
}

struct SizesRow {
    const char* name;
    uint64_t done;
    uint64_t total;
    uint32_t rate;
    const char* text;
};

TEST(ProgressTexts, SizesAndRemainingTime) {
    const SizesRow rows[] = {
        {"3 GiB at 2 MiB/s", kGiB, 3 * kGiB, 2048, "1024MB/3072MB 剩余时间 0:17:4"},
        {"no rate, no time", kGiB, 3 * kGiB, 0, "1024MB/3072MB 剩余时间 0:0:0"},
        {"hours", 0, 2 * kGiB, 100, "0MB/2048MB 剩余时间 5:49:31"},
        {"nothing known yet", 0, 0, 0, "0MB/0MB 剩余时间 0:0:0"},
    };
    for (const SizesRow& row : rows) {
        EXPECT_EQ(sizesText(row.done, row.total, remainingSeconds(row.done, row.total, row.rate)),
                  row.text)
            << row.name;
    }
}

struct BarRow {
    const char* name;
    uint64_t done;
    uint64_t total;
    int32_t right;
    const char* percent;
};

// The fill is picture 184 (660 pixels wide) from x = 43.
TEST(ProgressTexts, BarAndPercentage) {
    const BarRow rows[] = {
        {"empty", 0, 1000, 43, "0%"},
        {"half", 500, 1000, 373, "50%"},
        {"99.5 % is whole", 995, 1000, 703, "100%"},
        {"98.5 % is not", 985, 1000, 693, "98%"},
        {"size unknown stays empty", 123, 0, 43, "0%"},
    };
    for (const BarRow& row : rows) {
        const float shown = shownFraction(progressFraction(row.done, row.total));
        EXPECT_EQ(fillRightEdge(43, 660, shown), row.right) << row.name;
        EXPECT_EQ(percentText(shown), row.percent) << row.name;
    }
}

TEST(DiskCheck, TheNeedIsTheFloatProductLessWhatIsDone) {
    // 2.8f * 1024^3 is 3006477056 in float: 1.8 GiB less the rounding.
    const uint64_t need = 3006477056ull - kGiB;
    EXPECT_EQ(bytesStillNeeded(2.8f, kGiB), need);
    EXPECT_TRUE(diskHoldsRest(need, 2.8f, kGiB));
    EXPECT_FALSE(diskHoldsRest(need - 1, 2.8f, kGiB));
    EXPECT_EQ(bytesStillNeeded(2.8f, 0), 3006477056ull);
}

TEST(DiskCheck, MoreDoneThanThePackageNeedsNothing) {
    EXPECT_EQ(bytesStillNeeded(2.8f, 4 * kGiB), 0u);
    EXPECT_TRUE(diskHoldsRest(uint64_t{0}, 2.8f, 4 * kGiB));
}

TEST(DiskCheck, UnknownFreeSpacePasses) {
    EXPECT_TRUE(diskHoldsRest(std::nullopt, 2.8f, 0));
}

}  // namespace
