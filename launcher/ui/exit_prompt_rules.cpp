/*
 * Decides what closing does and what a confirmed prompt leads to, from plain values and without
 * touching a window.
 */
#include "launcher/ui/exit_prompt_rules.h"

#include "launcher/ui/main_window.h"
#include "launcher/ui/main_window_layout.h"
#include "launcher/ui/speed_limit_rules.h"

CloseAction closeAction(int32_t uiState, bool fromTrayMenu, bool trayShown) {
    // Tested first, so a completed state exits whatever the other two arguments are.
    if (uiState == kStateComplete) {
        return CloseAction::kExit;
    }
    if (fromTrayMenu || !trayShown) {
        return CloseAction::kShowPrompt;
    }
    return CloseAction::kHide;
}

ExitPromptOutcome exitPromptOutcome(const platform::ExitPromptAnswer& answer, bool trayShown) {
    ExitPromptOutcome outcome;
    // Copied before the choice is looked at, so the tick for autostart counts when quitting as
    // well.
    outcome.autoRun = answer.autoRun;
    if (answer.choice == platform::ExitPromptAnswer::Choice::kQuit) {
        outcome.control = kControlExit;
        return outcome;
    }
    outcome.speedLimitKB = SpeedLimitRules::fromText(answer.limitText);
    outcome.control = kControlApplySpeedLimit;
    outcome.hidePrompt = true;
    outcome.minimizeWindow = !trayShown;
    return outcome;
}
