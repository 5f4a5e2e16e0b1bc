/*
 * Looks up the fixed size of a skin picture by its id and paints a plain opaque picture of that
 * size. An id without a table entry gives no size and therefore no picture.
 */
#include "launcher/ui/placeholder_pictures.h"

#include "platform/picture_drawing.h"

namespace {

struct SizeEntry {
    int32_t id;
    PictureSize size;
};

constexpr PictureSize kBigButton{226, 70};
constexpr PictureSize kWindowButton{42, 30};

// Searched from the front, so the order is free, but of two entries with one id the first would
// win.
constexpr SizeEntry kSizes[] = {
    {128, {48, 48}},      {162, kBigButton}, {163, kBigButton},    {164, kWindowButton},
    {165, kWindowButton}, {166, kBigButton}, {167, kBigButton},    {169, kBigButton},
    {170, kBigButton},    {171, kBigButton}, {172, kBigButton},    {173, kWindowButton},
    {174, {660, 36}},     {175, {21, 19}},   {180, kWindowButton}, {181, kWindowButton},
    {182, kWindowButton}, {183, {660, 12}},  {184, {660, 12}},     {186, {21, 19}},
    {188, {18, 18}},      {199, {13, 11}},   {200, {30, 30}},      {201, {30, 30}},
    {202, {10, 11}},      {203, {18, 6}},    {204, {298, 91}},     {208, {982, 633}},
};

}  // namespace

std::optional<PictureSize> skinPictureSize(int32_t id) {
    for (const SizeEntry& entry : kSizes) {
        if (entry.id == id) {
            return entry.size;
        }
    }
    return std::nullopt;
}

std::unique_ptr<platform::Picture> placeholderPicture(int32_t id) {
    const std::optional<PictureSize> size = skinPictureSize(id);
    if (!size) {
        return nullptr;
    }
    auto canvas = platform::createMemoryPicture(size->width, size->height);
    if (!canvas) {
        return nullptr;
    }
    // Opaque and distinct per id, so that probes can tell elements apart.
    const uint32_t colour = 0xFF000000u | ((static_cast<uint32_t>(id) * 2654435761u) & 0xFFFFFFu);
    // The multiplier is odd and the product wraps at 32 bits, so ids that differ in their low 24
    // bits still have different colours after the mask.
    platform::fillArea(*canvas, {0, 0, size->width, size->height}, colour);
    return platform::snapshotPicture(*canvas);
}
