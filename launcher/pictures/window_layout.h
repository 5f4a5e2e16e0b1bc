#pragma once

// Where the main window places the pictures (window pixels); the backdrop is
// drawn around these places and the buttons are cut from it.
struct Box {
    double x, y, w, h;
};

constexpr double kWindowWidth = 982;
constexpr double kWindowHeight = 633;
constexpr double kWindowRadius = 12;

constexpr Box kPageBox{360, 108, 575, 270};
constexpr Box kBigButtonBox{713, 415, 226, 70};
constexpr Box kSettingsBox{844, 60, 42, 30};
constexpr Box kMinimiseBox{887, 60, 42, 30};
constexpr Box kCloseBox{928, 60, 42, 30};
constexpr Box kBrowseBox{673, 458, 21, 19};
constexpr Box kPathFrameBox{43, 449, 660, 36};
constexpr Box kGiftBox{43, 425, 30, 30};
constexpr Box kAgeBadgeBox{900, 552, 39, 51};
