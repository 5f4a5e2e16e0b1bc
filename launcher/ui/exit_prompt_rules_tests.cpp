/*
 * Runs closeAction() through a table of named rows and checks exitPromptOutcome() one answer at a
 * time, for keeping on and for quitting.
 */
#include "launcher/ui/exit_prompt_rules.h"

#include <gtest/gtest.h>

#include "launcher/ui/main_window.h"

#include "tests/support/named_rows.h"

namespace {

// The first value of a row fills the NamedRow base and the rest follow the order of these fields.
// Swapping the two bools would still compile but change what the rows mean.
struct CloseRow : NamedRow {
    int32_t state;
    bool fromTrayMenu;
    bool trayShown;
    CloseAction action;
};

class CloseActionTable : public ::testing::TestWithParam<CloseRow> {};

TEST_P(CloseActionTable, Decides) {
    const CloseRow& row = GetParam();
    EXPECT_EQ(closeAction(row.state, row.fromTrayMenu, row.trayShown), row.action);
}

// With the tray shown, each of the three unfinished states hides from the button and asks from the
// menu. The last row takes the tray away, which turns hiding into asking.
INSTANTIATE_TEST_SUITE_P(
    Rows, CloseActionTable,
    ::testing::Values(
        CloseRow{"CompleteEndsFromTheButton", kStateComplete, false, true, CloseAction::kExit},
        CloseRow{"CompleteEndsFromTheTray", kStateComplete, true, true, CloseAction::kExit},
        CloseRow{"CompleteEndsWithoutTray", kStateComplete, false, false, CloseAction::kExit},
        CloseRow{"ReadyHidesToTheTray", kStateReady, false, true, CloseAction::kHide},
        CloseRow{"DownloadingHidesToTheTray", kStateDownloading, false, true, CloseAction::kHide},
        CloseRow{"PausedHidesToTheTray", kStatePaused, false, true, CloseAction::kHide},
        CloseRow{"TrayExitAsksWhileReady", kStateReady, true, true, CloseAction::kShowPrompt},
        CloseRow{"TrayExitAsksWhileDownloading", kStateDownloading, true, true,
                 CloseAction::kShowPrompt},
        CloseRow{"TrayExitAsksWhilePaused", kStatePaused, true, true, CloseAction::kShowPrompt},
        CloseRow{"NoTrayButtonAsks", kStateDownloading, false, false, CloseAction::kShowPrompt}),
    RowName());

using Choice = platform::ExitPromptAnswer::Choice;

TEST(ExitPromptOutcome, KeepingOnSetsTheTypedLimitAndHidesThePrompt) {
    const ExitPromptOutcome outcome =
        exitPromptOutcome({Choice::kLimitAndKeepRunning, "1,000", true}, true);
    EXPECT_TRUE(outcome.autoRun);
    // Comparing the optional with a number also fails when it is empty, so this proves that a
    // limit was set.
    EXPECT_EQ(outcome.speedLimitKB, 1000u);
    EXPECT_EQ(outcome.control, kControlApplySpeedLimit);
    EXPECT_TRUE(outcome.hidePrompt);
    EXPECT_FALSE(outcome.minimizeWindow);
}

// 150000 is above the largest limit and comes out as 99999. Text without a number gives 0, which
// is still a limit to set and not the same as leaving it unchanged.
TEST(ExitPromptOutcome, TheLimitFollowsTheNumberRules) {
    EXPECT_EQ(exitPromptOutcome({Choice::kLimitAndKeepRunning, "150000", false}, true).speedLimitKB,
              99999u);
    EXPECT_EQ(exitPromptOutcome({Choice::kLimitAndKeepRunning, "abc", false}, true).speedLimitKB,
              0u);
}

TEST(ExitPromptOutcome, WithoutATrayKeepingOnMinimisesTheWindow) {
    // The last argument, trayShown, is what turns minimising on here.
    EXPECT_TRUE(
        exitPromptOutcome({Choice::kLimitAndKeepRunning, "200", false}, false).minimizeWindow);
}

TEST(ExitPromptOutcome, QuittingLeavesTheLimitAndThePromptAlone) {
    // The typed "5" must not become the limit, because quitting returns before the text is read.
    const ExitPromptOutcome outcome = exitPromptOutcome({Choice::kQuit, "5", true}, true);
    EXPECT_TRUE(outcome.autoRun);
    EXPECT_FALSE(outcome.speedLimitKB);
    EXPECT_EQ(outcome.control, kControlExit);
    EXPECT_FALSE(outcome.hidePrompt);
    EXPECT_FALSE(exitPromptOutcome({Choice::kQuit, "", false}, true).autoRun);
}

}  // namespace
