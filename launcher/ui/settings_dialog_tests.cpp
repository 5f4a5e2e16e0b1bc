/*
 * Checks the settings dialog without real windows. A scripted window maker copies each form it is
 * shown, changes it as the test's Visit says and returns OK or Cancel; the tests then look at the
 * held limit, the count of apply calls and the remembered check box.
 */
#include "launcher/ui/settings_dialog.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "tests/support/named_rows.h"

namespace {

// Plays the person: records what the dialog showed, then leaves it as told.
class ScriptedWindows : public platform::ControlWindowMaker {
  public:
    // What the person does in one opening. An empty typed leaves the number field as the dialog
    // filled it.
    struct Visit {
        bool clickCheckBox = false;
        std::optional<std::string> typed;
        bool ok = true;
    };

    bool runSpeedSettings(platform::SpeedSettingsForm& form) override {
        // Copied before the script changes anything, so shown holds what the dialog offered and
        // not what the person made of it.
        shown.push_back(form);
        const Visit visit = next;
        if (visit.clickCheckBox) {
            form.limitEnabled = !form.limitEnabled;
        }
        if (visit.typed) {
            form.limitText = *visit.typed;
        }
        return visit.ok;
    }
    std::unique_ptr<platform::ExitPromptWindow> createExitPrompt(
        const platform::ExitPromptForm&, platform::ExitPromptEvents&) override {
        return nullptr;
    }
    std::unique_ptr<platform::TrayIcon> createTrayIcon(const platform::TrayIconSetup&,
                                                       platform::TrayIconEvents&) override {
        return nullptr;
    }

    Visit next;
    std::vector<platform::SpeedSettingsForm> shown;
};

struct HeldLimit : SpeedLimitSetting {
    uint32_t speedLimitKB() const override { return kb; }
    void setSpeedLimitKB(uint32_t value) override { kb = value; }
    uint32_t kb = kInitialKB;
};

class SettingsDialogTest : public ::testing::Test {
  protected:
    ScriptedWindows windows;
    HeldLimit limit;
    int applied = 0;
    // Declared last because it is built from windows and limit and its callback counts in applied.
    CSettingDlg dialog{windows, limit, [this] { ++applied; }};
};

TEST_F(SettingsDialogTest, ShowsItsTextsAndTheLimitGrouped) {
    limit.kb = 1000;
    windows.next.ok = false;
    dialog.runModal();
    const platform::SpeedSettingsForm& form = windows.shown.at(0);
    EXPECT_EQ(form.caption, "下载设置");
    EXPECT_EQ(form.groupLabel, "速度设置");
    EXPECT_EQ(form.limitLabel, "下载速度限制");
    EXPECT_EQ(form.unitLabel, "KB/S");
    EXPECT_EQ(form.limitText, "1,000");
    EXPECT_EQ(form.maximum, 99999u);
    EXPECT_FALSE(form.limitEnabled);
    // Calls the two functions through the form, which shows that the dialog hands over a matching
    // pair: the grouping comma one writes is accepted by the other.
    EXPECT_EQ(form.readNumber("1,234"), 1234u);
    EXPECT_EQ(form.showNumber(1234), "1,234");
}

struct OkRow : NamedRow {
    const char* typed;
    uint32_t kb;
};

class SettingsDialogOk : public SettingsDialogTest, public ::testing::WithParamInterface<OkRow> {};

// The check box starts off, so the single click turns the limit on before the number is read.
TEST_P(SettingsDialogOk, WithTheLimitOnSetsTheTypedNumber) {
    windows.next = {true, std::string(GetParam().typed), true};
    dialog.runModal();
    EXPECT_EQ(limit.kb, GetParam().kb);
    EXPECT_EQ(applied, 1);
    EXPECT_TRUE(dialog.limitEnabled);
}

// Too large a number is cut to the maximum of 99999. Text that is no number becomes 0, the same
// value as having no limit, although the check box stays on.
INSTANTIATE_TEST_SUITE_P(Rows, SettingsDialogOk,
                         ::testing::Values(OkRow{"Grouped", "1,000", 1000},
                                           OkRow{"Capped", "150000", 99999},
                                           OkRow{"NotANumber", "abc", 0}),
                         RowName());

TEST_F(SettingsDialogTest, WithTheLimitOffOkMeansNoLimit) {
    // A number is typed all the same, to show that 500 is ignored while the check box is off.
    windows.next = {false, std::string("500"), true};
    dialog.runModal();
    EXPECT_EQ(limit.kb, 0u);
    EXPECT_EQ(applied, 1);
}

TEST_F(SettingsDialogTest, CancelChangesNoLimitButTheCheckBoxKeepsItsClick) {
    windows.next = {true, std::string("500"), false};
    dialog.runModal();
    EXPECT_EQ(limit.kb, SpeedLimitSetting::kInitialKB);
    EXPECT_EQ(applied, 0);
    EXPECT_TRUE(dialog.limitEnabled);
}

TEST_F(SettingsDialogTest, ASecondOpeningShowsTheCheckBoxAsLeftAndTheCurrentLimit) {
    windows.next = {true, std::string("300"), true};
    dialog.runModal();
    // Touches nothing on the second visit, so the 300 shown there can come just from the limit
    // stored by the first.
    windows.next = {false, std::nullopt, false};
    dialog.runModal();
    ASSERT_EQ(windows.shown.size(), 2u);
    EXPECT_TRUE(windows.shown[1].limitEnabled);
    EXPECT_EQ(windows.shown[1].limitText, "300");
}

}  // namespace
