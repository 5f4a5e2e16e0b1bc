#include "updater/self_replace.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "engine/engine_test_support.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_dir.h"

namespace {

class SelfReplace : public ::testing::Test {
  protected:
    void SetUp() override {
        folder_ = dir_.path() + "/";
        const std::string own = dir_.write("VelaUpdate.exe", "old updater");
        ::chmod(own.c_str(), 0755);
    }

    std::string key() const { return TestPublisher::instance().publicKey(); }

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
    EXPECT_EQ(log.texts().size(), 1u);
}

TEST_F(SelfReplace, ASignedDeliveryTakesThePlaceAndTheRunBit) {
    const std::string unsignedBytes = dir_.write("new.bin", "new updater");
    const std::string delivered =
        TestPublisher::instance().signedBytes(unsignedBytes, "VelaUpdateNew.exe");
    // The engine stores file values in lower case.
    dir_.write("velaupdatenew.exe", delivered);

    EXPECT_TRUE(replaceSelf(folder_, key(), nullptr));
    EXPECT_TRUE(TempDir::read(dir_.file("VelaUpdate.exe")) == delivered);
    EXPECT_FALSE(std::filesystem::exists(dir_.file("velaupdatenew.exe")));
    struct stat info {};
    ::stat(dir_.file("VelaUpdate.exe").c_str(), &info);
    EXPECT_EQ(info.st_mode & 0777, 0755u);
}

}  // namespace
