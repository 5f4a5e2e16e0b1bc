/*
 * Holds the main window's layout as constant tables and turns them into skin elements. Each row
 * type has an add() overload that passes its fields to the SkinLayer, and the array overloads run
 * through whole tables. The window calls buildFrontElements() first and buildBackElements()
 * second, with its companions made in between. The ids given here are how the window later finds
 * elements to show, enable or fill, so a changed id must change there too.
 */
#include "launcher/ui/main_window_layout.h"

#include <algorithm>

#include "launcher/app/string_table.h"
#include "launcher/skin/text_ink.h"

namespace {

struct ImageRow {
    int32_t id;
    int32_t picture;
    SkinRect rect;
    bool visible;
};

// In the tables here pressed repeats normal, so a button changes its picture only under the
// pointer.
struct ButtonRow {
    int32_t id;
    int32_t normal;
    int32_t hover;
    int32_t pressed;
    SkinRect rect;
};

// An invisible hot area: a button whose states draw nothing.
struct HotAreaRow {
    int32_t id;
    int32_t picture;
    SkinRect rect;
};

struct TextRow {
    int32_t id;
    uint32_t stringId;  // 0: starts empty
    int32_t x;
    int32_t y;
    int32_t size;
    uint32_t argb;
};

constexpr uint32_t kLightGrey = 0xFFD2D2D2;
constexpr uint32_t kGrey = 0xFF9E9E9E;
constexpr uint32_t kWhite = 0xFFFFFFFF;
constexpr uint32_t kGold = 0xFFF9D440;

constexpr SkinRect kBigButtonRect{713, 415, 939, 485};

constexpr ImageRow kBackground{kBackgroundImage, 208, {0, 0, 982, 633}, true};
// All four lie on the same rectangle; setUiState() keeps just the one for the current state
// enabled.
constexpr ButtonRow kBigButtons[] = {
    {kDownloadButton, 162, 163, 162, kBigButtonRect},
    {kPauseButton, 171, 172, 171, kBigButtonRect},
    {kContinueButton, 169, 170, 169, kBigButtonRect},
    {kStartGameButton, 166, 167, 166, kBigButtonRect},
};
constexpr TextRow kInstallLabels[] = {
    {176, 176, 42, 422, 14, kLightGrey},
    {137, 137, 365, 426, 12, kGrey},
    {160, 160, 440, 424, 14, kWhite},
    {146, 146, 750, 494, 14, kGrey},
};
constexpr ImageRow kCheckBox{kAgreementCheckBox, 188, {728, 494, 748, 511}, true};
constexpr HotAreaRow kAgeBadgeArea{kAgeBadge, 208, {900, 552, 939, 603}};
// Row order matters: addUnderlinedTitle() takes the first row as the words and the second as the
// underline, which starts 8 pixels further right.
constexpr TextRow kFirstTitle[] = {{151, 151, 831, 494, 14, kGrey},
                                   {153, 153, 839, 494, 14, kGrey}};
constexpr HotAreaRow kFirstLink{kFirstAgreementLink, 188, {835, 493, 920, 507}};
constexpr TextRow kSecondTitle[] = {{150, 150, 831, 513, 14, kGrey},
                                    {153, 153, 839, 513, 14, kGrey}};
constexpr HotAreaRow kSecondLink{kSecondAgreementLink, 188, {835, 512, 920, 527}};
constexpr ButtonRow kSmallButtons[] = {
    {kBrowseButton, 175, 186, 175, {673, 458, 694, 477}},
    {kSettingsButton, 173, 182, 173, {844, 60, 886, 90}},
    {kMinimizeButton, 165, 181, 165, {887, 60, 929, 90}},
    {kCloseButton, 164, 180, 164, {928, 60, 970, 90}},
};

constexpr ImageRow kPathFrame{kPathFrameImage, 174, {43, 449, 703, 485}, true};
// String id 0 leaves these empty. setUiState() fills the percent and installed texts when the
// download is complete.
constexpr TextRow kProgressTexts[] = {
    {kSpeedText, 0, 43, 469, 12, kGrey},
    {kSizesText, 0, 495, 469, 12, kGrey},
    {kPercentText, 0, 660, 435, 16, kGold},
    {kInstalledText, 0, 650, 472, 12, kGrey},
};
// Both pictures are 660 pixels wide, the fill set one pixel right of the track. They start hidden,
// and the complete state shows them.
constexpr ImageRow kProgressBar[] = {
    {kProgressTrackImage, 183, {42, 456, 702, 468}, false},
    {kProgressFillImage, 184, {43, 456, 703, 467}, false},
};
constexpr ButtonRow kGift{kGiftButton, 200, 201, 200, {43, 425, 73, 455}};
constexpr ImageRow kGiftTip{kGiftTipImage, 204, {45, 333, 376, 452}, false};

void add(SkinLayer& skin, const ImageRow& row) {
    skin.addImage(row.rect, row.picture, row.id).visible = row.visible;
}

SkinButton& add(SkinLayer& skin, const ButtonRow& row) {
    return skin.addButton(row.rect, row.normal, row.hover, row.pressed, row.id);
}

// The empty source rectangles are what keep the area from drawing; the picture number is still
// passed for each button state.
void add(SkinLayer& skin, const HotAreaRow& row) {
    skin.addButtonSliced(row.rect, row.picture, {}, row.picture, {}, row.picture, {}, row.id);
}

SkinText& add(SkinLayer& skin, const TextRow& row, const std::string& font) {
    return skin.addText(row.id, row.x, row.y, row.stringId ? launcherString(row.stringId) : "",
                        font, row.argb, row.size);
}

// The underline is a row of underscores whose length depends on the face
// that draws them; it is cut where the title's words end.
void addUnderlinedTitle(SkinLayer& skin, const TextRow (&rows)[2], const std::string& font) {
    const SkinText& title = add(skin, rows[0], font);
    SkinText& underline = add(skin, rows[1], font);
    // Measured with the title's own font, size and colour so that it matches what is drawn. If the
    // ink ends 85 pixels after 831, titleEnd is 916 and an underline at 839 is 77 wide. A title
    // ending before the underline starts gives 0 instead of a negative width.
    const int32_t titleEnd =
        title.x + inkRightEdge(title.text, {title.font, title.size, title.argb, true});
    underline.width = std::max(0, titleEnd - underline.x);
}

// The length is deduced from the table, so a new row needs no change here. This form is for rows
// that need a font; the one below serves buttons, which take none.
template <typename Row, size_t N>
void add(SkinLayer& skin, const Row (&rows)[N], const std::string& font) {
    for (const Row& row : rows) {
        add(skin, row, font);
    }
}

template <size_t N>
void add(SkinLayer& skin, const ButtonRow (&rows)[N]) {
    for (const ButtonRow& row : rows) {
        add(skin, row);
    }
}

}  // namespace

void buildFrontElements(SkinLayer& skin, const std::string& font) {
    add(skin, kBackground);
    add(skin, kBigButtons);
    add(skin, kInstallLabels, font);
    add(skin, kCheckBox);
    add(skin, kAgeBadgeArea);
    addUnderlinedTitle(skin, kFirstTitle, font);
    add(skin, kFirstLink);
    addUnderlinedTitle(skin, kSecondTitle, font);
    add(skin, kSecondLink);
    add(skin, kSmallButtons);
}

void buildBackElements(SkinLayer& skin, const std::string& font) {
    add(skin, kPathFrame);
    add(skin, kProgressTexts, font);
    // Image rows take no font and have no array overload, hence the loop.
    for (const ImageRow& row : kProgressBar) {
        add(skin, row);
    }
    // The gift starts disabled, which also keeps its tip from showing; setUiState() enables it in
    // every state but ready.
    add(skin, kGift).enabled = false;
    add(skin, kGiftTip);
}
