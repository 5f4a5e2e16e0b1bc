/*
 * Checks AutoRun against an autostart that records its calls and a settings store in memory. The
 * tests cover a change that succeeds, one whose entry fails, and a stored number other than 0 or
 * 1.
 */
#include "launcher/ui/auto_run.h"

#include <gtest/gtest.h>

#include <vector>

#include "launcher/testing/memory_settings.h"

namespace {

// Notes each call as a text, in order, and answers with works, so a test can make the entry fail.
class RecordingAutostart : public platform::Autostart {
  public:
    bool enable(const std::string& name, const std::string& program) override {
        calls.push_back("enable " + name + " " + program);
        return works;
    }
    bool disable() override {
        calls.push_back("disable");
        return works;
    }
    std::vector<std::string> calls;
    bool works = true;
};

TEST(AutoRun, RecordsTheEntryThenTheNumber) {
    RecordingAutostart autostart;
    MemorySettings settings;
    AutoRun autoRun(autostart, settings, "Orbis岚烬下载器", "/opt/VelaLauncher.exe");
    // Nothing has been written yet, and a missing number reads as off.
    EXPECT_FALSE(autoRun.stored());
    autoRun.set(true);
    EXPECT_EQ(settings.numbers["AutoRun"], 1u);
    EXPECT_TRUE(autoRun.stored());
    autoRun.set(false);
    EXPECT_EQ(settings.numbers["AutoRun"], 0u);
    EXPECT_EQ(autostart.calls, (std::vector<std::string>{
                                   "enable Orbis岚烬下载器 /opt/VelaLauncher.exe", "disable"}));
}

TEST(AutoRun, LeavesTheNumberAloneWhenTheEntryFails) {
    RecordingAutostart autostart;
    autostart.works = false;
    MemorySettings settings;
    AutoRun autoRun(autostart, settings, "t", "/p");
    autoRun.set(true);
    // count() is used because operator[] would itself insert a 0.
    EXPECT_EQ(settings.numbers.count("AutoRun"), 0u);
}

TEST(AutoRun, CountsOnlyExactlyOne) {
    RecordingAutostart autostart;
    MemorySettings settings;
    AutoRun autoRun(autostart, settings, "t", "/p");
    // Planted directly, since set() writes only 1 or 0.
    settings.numbers["AutoRun"] = 2;
    EXPECT_FALSE(autoRun.stored());
}

}  // namespace
