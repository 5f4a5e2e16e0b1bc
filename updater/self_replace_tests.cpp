/*
 * Runs the replacement on real files in a temporary folder that starts with an old updater. The
 * tests deliver nothing, an unsigned file, a signed file or a link, then look at which bytes stand
 * under which name. They give no signed manifest, so no listing takes part in the decision.
 */
#include "updater/self_replace.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "engine/engine_test_support.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_dir.h"
#include "updater/delivered_updater.h"
#include "updater/self_replace_move.h"

namespace {

class SelfReplace : public ::testing::Test {
  protected:
    void SetUp() override {
        // The trailing slash is needed because the updater's code appends file names directly to
        // the folder.
        folder_ = dir_.path() + "/";
        const std::string own = dir_.write("VelaUpdate.exe", "old updater");
        ::chmod(own.c_str(), 0755);
    }

    std::string key() const { return TestPublisher::instance().publicKey(); }

    // A signed updater delivered as the engine stores it, in lower case.
    std::string deliverSigned() const {
        // The unsigned input, new.bin, stays in the folder, which matters to the test that counts
        // entries.
        const std::string delivered = TestPublisher::instance().signedBytes(
            dir_.write("new.bin", "new updater"), "VelaUpdateNew.exe");
        dir_.write("velaupdatenew.exe", delivered);
        return delivered;
    }

    TempDir dir_;
    std::string folder_;
};

TEST_F(SelfReplace, NothingDeliveredChangesNothing) {
    EXPECT_FALSE(replaceSelf(folder_, key(), nullptr));
    EXPECT_EQ(TempDir::read(dir_.file("VelaUpdate.exe")), "old updater");
}

TEST_F(SelfReplace, AnUnsignedDeliveryIsLeftWhereItIs) {
    LogCapture log;
    dir_.write("velaupdatenew.exe", "forged updater");
    EXPECT_FALSE(replaceSelf(folder_, key(), nullptr));
    EXPECT_EQ(TempDir::read(dir_.file("VelaUpdate.exe")), "old updater");
    EXPECT_TRUE(std::filesystem::exists(dir_.file("velaupdatenew.exe")));
    // The refusal is logged exactly once.
    EXPECT_EQ(log.texts().size(), 1u);
}

TEST_F(SelfReplace, ASignedDeliveryTakesThePlaceAndTheRunBit) {
    const std::string delivered = deliverSigned();

    EXPECT_TRUE(replaceSelf(folder_, key(), nullptr));
    // Comparing inside EXPECT_TRUE keeps the binary contents out of a failure message.
    EXPECT_TRUE(TempDir::read(dir_.file("VelaUpdate.exe")) == delivered);
    EXPECT_FALSE(std::filesystem::exists(dir_.file("velaupdatenew.exe")));
    // Only the updater and the unsigned bytes it was made from are left.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_.path()), {}), 2);
    struct stat info {};
    ::stat(dir_.file("VelaUpdate.exe").c_str(), &info);
    // The mask drops the file type bits. 0755 is the mode SetUp gave the old updater, so the new
    // file must have taken it over.
    EXPECT_EQ(info.st_mode & 0777, 0755u);
}

// Between the check and the move another run, or anyone who writes the
// folder, may put other bytes under the delivered name.
TEST_F(SelfReplace, WhatTheDeliveredNameHoldsAfterTheCheckIsNotPutInPlace) {
    const std::string delivered = deliverSigned();
    // Calls the two halves of replaceSelf separately, so that the test can write between the check
    // and the move.
    const std::optional<ClaimedUpdater> claimed =
        claimTrustedDeliveredUpdater(folder_, key(), nullptr);
    // Must be an ASSERT: the test reads through claimed below.
    ASSERT_TRUE(claimed);
    dir_.write("velaupdatenew.exe", "forged updater");

    EXPECT_TRUE(moveInDeliveredUpdater(claimed->checkedPath, folder_));
    EXPECT_TRUE(TempDir::read(dir_.file("VelaUpdate.exe")) == delivered);
    EXPECT_EQ(TempDir::read(dir_.file("velaupdatenew.exe")), "forged updater");
}

// A link's target could change after the check.
TEST_F(SelfReplace, ALinkToASignedUpdaterIsLeftWhereItIs) {
    // The link's target is properly signed, so being a link is the only reason left to refuse it.
    // deliverSigned also leaves a plain file under the delivered name, which has to go before the
    // link can be created there.
    dir_.write("elsewhere.exe", deliverSigned());
    std::filesystem::remove(dir_.file("velaupdatenew.exe"));
    std::filesystem::create_symlink(dir_.file("elsewhere.exe"), dir_.file("velaupdatenew.exe"));

    EXPECT_FALSE(replaceSelf(folder_, key(), nullptr));
    EXPECT_EQ(TempDir::read(dir_.file("VelaUpdate.exe")), "old updater");
    EXPECT_TRUE(std::filesystem::is_symlink(dir_.file("velaupdatenew.exe")));
}

TEST_F(SelfReplace, WhenTheMoveFailsTheDeliveryKeepsItsName) {
    const std::string delivered = deliverSigned();
    std::filesystem::remove(dir_.file("VelaUpdate.exe"));
    // This makes VelaUpdate.exe a folder with a file in it, which a file cannot replace. The old
    // updater had to be removed first to free the name.
    dir_.write("VelaUpdate.exe/in the way", "");

    EXPECT_FALSE(replaceSelf(folder_, key(), nullptr));
    // The claim had already taken the delivered name away, so finding the bytes here shows that
    // they were given back.
    EXPECT_TRUE(TempDir::read(dir_.file("velaupdatenew.exe")) == delivered);
}

}  // namespace
