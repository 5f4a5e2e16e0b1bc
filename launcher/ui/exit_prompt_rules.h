#pragma once

#include <cstdint>
#include <optional>

#include "platform/control_windows.h"

// When the launcher ends, hides or asks, and what the exit prompt's answer
// sets in motion. Without a tray icon a hidden launcher could never come
// back nor be ended, so there the close button asks too, and keeping on
// downloading minimises the window instead of hiding it.
enum class CloseAction { kExit, kShowPrompt, kHide };

// The close button (fromTrayMenu false) or the tray menu's exit item in the
// main window's state.
CloseAction closeAction(int32_t uiState, bool fromTrayMenu, bool trayShown);

struct ExitPromptOutcome {
    bool autoRun = false;
    // Set when the limit is to change to this.
    std::optional<uint32_t> speedLimitKB;
    // CONTROL_MSG's wParam for the main window.
    uintptr_t control = 0;
    bool hidePrompt = false;
    bool minimizeWindow = false;
};

ExitPromptOutcome exitPromptOutcome(const platform::ExitPromptAnswer& answer, bool trayShown);
