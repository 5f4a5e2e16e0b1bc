#pragma once

#include <cstdint>
#include <string>

#include "launcher/skin/skin_layer.h"

// The main window's skin: what each element is, where it sits and in which
// order it is built (later elements draw over earlier ones).

constexpr int32_t kMainWindowWidth = 982;
constexpr int32_t kMainWindowHeight = 633;
// Pressing in this top band drags the window.
constexpr int32_t kDragBandHeight = 115;

// Element ids: what clicks report.
enum MainElement : int32_t {
    kBackgroundImage = 0,
    kCloseButton = 1,
    kSettingsButton = 2,
    kMinimizeButton = 3,
    kDownloadButton = 4,
    kPauseButton = 5,
    kContinueButton = 6,
    kStartGameButton = 7,
    kBrowseButton = 8,
    kAgreementCheckBox = 9,
    kFirstAgreementLink = 10,
    kSecondAgreementLink = 11,
    kThirdAgreementLink = 12,
    kCheckMarkImage = 13,
    kPathFrameImage = 14,
    kProgressFillImage = 15,
    kProgressTrackImage = 16,
    kArrowBaseImage = 17,
    kArrowImage = 18,
    kGiftButton = 19,
    kGiftTipImage = 20,
    kAgeBadge = 21,
};

// Text ids (their string ids) the window changes.
enum MainText : int32_t {
    kSpeedText = 139,
    kSizesText = 143,
    kPercentText = 144,
    kInstalledText = 149,
};

// The states, each shown by the big button of the same id.
enum UiState : int32_t {
    kStateReady = 4,
    kStateDownloading = 5,
    kStatePaused = 6,
    kStateComplete = 7,
};

// Where the install-path box sits, relative to the window.
constexpr SkinRect kInstallPathBoxRect{43, 449, 43 + 617, 449 + 36};
// The pointer over this shows the reward tip.
constexpr SkinRect kGiftRect{43, 425, 73, 455};

// Picture ids and rectangles of elements added later than the build.
constexpr int32_t kCheckMarkPicture = 199;
constexpr SkinRect kCheckMarkRect{731, 496, 744, 507};

// Before the companion windows: background, big buttons, the install
// labels, check box, age badge, agreement titles, browse and window buttons.
void buildFrontElements(SkinLayer& skin, const std::string& font);
// After them: path frame, progress texts, progress bar, gift and its tip.
void buildBackElements(SkinLayer& skin, const std::string& font);
