#include <gtest/gtest.h>

#include <unistd.h>
#include <atomic>
#include <string>

#include "platform/instance_raise.h"

namespace platform {
namespace {

std::string uniqueName(const char* what) {
    return std::string("VELA_RAISE_TEST_") + what + "_" + std::to_string(::getpid());
}

TEST(InstanceRaise, TheRunningInstanceAnswersWhetherItHadAWindow) {
    const std::string name = uniqueName("answers");
    std::atomic<int> asked{0};
    bool hasWindow = true;
    auto listener = listenForRaise(name, [&] {
        ++asked;
        return hasWindow;
    });
    ASSERT_TRUE(listener);

    EXPECT_TRUE(askRunningInstanceToRaise(name, 1000));
    hasWindow = false;
    EXPECT_FALSE(askRunningInstanceToRaise(name, 1000));
    EXPECT_EQ(asked.load(), 2);
}

TEST(InstanceRaise, NobodyAnswersWhenNobodyListens) {
    const std::string name = uniqueName("nobody");
    EXPECT_FALSE(askRunningInstanceToRaise(name, 50));
    {
        auto listener = listenForRaise(name, [] { return true; });
        ASSERT_TRUE(listener);
    }
    EXPECT_FALSE(askRunningInstanceToRaise(name, 50)) << "gone with its listener";
}

}  // namespace
}  // namespace platform
