#include "launcher/ui/main_window_layout.h"

#include "launcher/app/string_table.h"

namespace {

struct ImageSpec {
    int32_t id;
    int32_t picture;
    SkinRect rect;
    bool visible;
};

struct ButtonSpec {
    int32_t id;
    int32_t normal;
    int32_t hover;
    int32_t pressed;
    SkinRect rect;
};

// An invisible hot area: a button whose states draw nothing.
struct HotAreaSpec {
    int32_t id;
    int32_t picture;
    SkinRect rect;
};

struct TextSpec {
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

constexpr ImageSpec kBackground{kBackgroundImage, 208, {0, 0, 982, 633}, true};
constexpr ButtonSpec kBigButtons[] = {
    {kDownloadButton, 162, 163, 162, kBigButtonRect},
    {kPauseButton, 171, 172, 171, kBigButtonRect},
    {kContinueButton, 169, 170, 169, kBigButtonRect},
    {kStartGameButton, 166, 167, 166, kBigButtonRect},
};
constexpr TextSpec kInstallLabels[] = {
    {176, 176, 42, 422, 14, kLightGrey},
    {137, 137, 365, 426, 12, kGrey},
    {160, 160, 440, 424, 14, kWhite},
    {146, 146, 750, 494, 14, kGrey},
};
constexpr ImageSpec kCheckBox{kAgreementCheckBox, 188, {728, 494, 748, 511}, true};
constexpr HotAreaSpec kAgeBadgeArea{kAgeBadge, 208, {900, 552, 939, 603}};
constexpr TextSpec kFirstTitle[] = {{151, 151, 831, 494, 14, kGrey},
                                    {153, 153, 839, 494, 14, kGrey}};
constexpr HotAreaSpec kFirstLink{kFirstAgreementLink, 188, {835, 493, 920, 507}};
constexpr TextSpec kSecondTitle[] = {{150, 150, 831, 513, 14, kGrey},
                                     {153, 153, 839, 513, 14, kGrey}};
constexpr HotAreaSpec kSecondLink{kSecondAgreementLink, 188, {835, 512, 920, 527}};
constexpr ButtonSpec kSmallButtons[] = {
    {kBrowseButton, 175, 186, 175, {673, 458, 694, 477}},
    {kSettingsButton, 173, 182, 173, {844, 60, 886, 90}},
    {kMinimizeButton, 165, 181, 165, {887, 60, 929, 90}},
    {kCloseButton, 164, 180, 164, {928, 60, 970, 90}},
};

constexpr ImageSpec kPathFrame{kPathFrameImage, 174, {43, 449, 703, 485}, true};
constexpr TextSpec kProgressTexts[] = {
    {kSpeedText, 0, 43, 469, 12, kGrey},
    {kSizesText, 0, 495, 469, 12, kGrey},
    {kPercentText, 0, 660, 435, 16, kGold},
    {kInstalledText, 0, 650, 472, 12, kGrey},
};
constexpr ImageSpec kProgressBar[] = {
    {kProgressTrackImage, 183, {42, 456, 702, 468}, false},
    {kProgressFillImage, 184, {43, 456, 703, 467}, false},
};
constexpr ButtonSpec kGift{kGiftButton, 200, 201, 200, {43, 425, 73, 455}};
constexpr ImageSpec kGiftTip{kGiftTipImage, 204, {45, 333, 376, 452}, false};

void add(SkinLayer& skin, const ImageSpec& spec) {
    skin.addImage(spec.rect, spec.picture, spec.id).visible = spec.visible;
}

SkinButton& add(SkinLayer& skin, const ButtonSpec& spec) {
    return skin.addButton(spec.rect, spec.normal, spec.hover, spec.pressed, spec.id);
}

void add(SkinLayer& skin, const HotAreaSpec& spec) {
    skin.addButtonSliced(spec.rect, spec.picture, {}, spec.picture, {}, spec.picture, {}, spec.id);
}

void add(SkinLayer& skin, const TextSpec& spec, const std::string& font) {
    skin.addText(spec.id, spec.x, spec.y, spec.stringId ? launcherString(spec.stringId) : "", font,
                 spec.argb, spec.size);
}

template <typename Spec, size_t N>
void add(SkinLayer& skin, const Spec (&specs)[N], const std::string& font) {
    for (const Spec& spec : specs) {
        add(skin, spec, font);
    }
}

template <size_t N>
void add(SkinLayer& skin, const ButtonSpec (&specs)[N]) {
    for (const ButtonSpec& spec : specs) {
        add(skin, spec);
    }
}

}  // namespace

void buildFrontElements(SkinLayer& skin, const std::string& font) {
    add(skin, kBackground);
    add(skin, kBigButtons);
    add(skin, kInstallLabels, font);
    add(skin, kCheckBox);
    add(skin, kAgeBadgeArea);
    add(skin, kFirstTitle, font);
    add(skin, kFirstLink);
    add(skin, kSecondTitle, font);
    add(skin, kSecondLink);
    add(skin, kSmallButtons);
}

void buildBackElements(SkinLayer& skin, const std::string& font) {
    add(skin, kPathFrame);
    add(skin, kProgressTexts, font);
    for (const ImageSpec& spec : kProgressBar) {
        add(skin, spec);
    }
    add(skin, kGift).enabled = false;
    add(skin, kGiftTip);
}
