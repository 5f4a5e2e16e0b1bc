#include "net/transfer_pacer.h"

#include <gtest/gtest.h>

namespace {

constexpr uint64_t kSecondUs = 1000 * 1000;

TEST(TransferPacer, HoldsTheSumOfAllTransfersToTheLimit) {
    TransferPacer pacer;
    pacer.setLimit(100000);
    uint64_t now = 10 * kSecondUs;
    // Two transfers take 50000 bytes each at the same moment: together a
    // second's worth, so the later one waits about a second.
    EXPECT_EQ(pacer.onReceivedAtForTesting(50000, now), 400u);
    EXPECT_EQ(pacer.onReceivedAtForTesting(50000, now), 900u);
    // Waiting it out leaves nothing owed.
    EXPECT_EQ(pacer.onReceivedAtForTesting(10000, now + 2 * kSecondUs), 0u);
    EXPECT_EQ(pacer.readout().bytes, 110000u);
}

TEST(TransferPacer, IdleTimeBuysOnlyAShortBurst) {
    TransferPacer pacer;
    pacer.setLimit(100000);
    EXPECT_EQ(pacer.onReceivedAtForTesting(100000, 60 * kSecondUs), 900u);
}

TEST(TransferPacer, NoLimitNeverWaitsAndPauseRestartsTheReadout) {
    TransferPacer pacer;
    EXPECT_EQ(pacer.onReceivedAtForTesting(1u << 30, kSecondUs), 0u);
    EXPECT_EQ(pacer.readout().bytes, 1u << 30);
    pacer.setPaused(true);
    EXPECT_TRUE(pacer.paused());
    EXPECT_EQ(pacer.readout().bytes, 0u);
}

}  // namespace
