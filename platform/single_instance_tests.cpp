#include "platform/single_instance.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/support/temp_dir.h"

namespace {

class SingleInstance : public ::testing::Test {
  protected:
    void SetUp() override { ::setenv("XDG_RUNTIME_DIR", runtime_.path().c_str(), 1); }
    void TearDown() override { ::unsetenv("XDG_RUNTIME_DIR"); }

    TempDir runtime_;
};

TEST_F(SingleInstance, SecondHolderIsRefusedUntilTheFirstLetsGo) {
    auto first = platform::acquireSingleInstance("VELA_TEST_INSTANCE");
    ASSERT_TRUE(first);
    EXPECT_FALSE(platform::acquireSingleInstance("VELA_TEST_INSTANCE"));
    EXPECT_TRUE(platform::acquireSingleInstance("VELA_TEST_OTHER"));
    first.reset();
    EXPECT_TRUE(platform::acquireSingleInstance("VELA_TEST_INSTANCE"));
}

}  // namespace
