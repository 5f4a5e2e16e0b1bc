#include "updater/update_progress.h"

#include <algorithm>

void UpdateProgress::startFile(int32_t itemOfCount) {
    const auto value = static_cast<uint32_t>(itemOfCount);
    filePercent = 0;
    fileCount = value / 65536;
    fileIndex = value % 65536;
}

void UpdateProgress::setFilePercent(int32_t percent) {
    filePercent = static_cast<uint32_t>(percent);
}

namespace {

// Single precision, as the bars were always measured, then clamped: a stray
// message (index 0, a percent past 100) must not draw outside the frame, and
// a float out of an unsigned's range has no defined conversion.
uint32_t clampedLength(float length, uint32_t width) {
    return static_cast<uint32_t>(std::clamp(length, 0.0f, static_cast<float>(width)));
}

}  // namespace

uint32_t overallFill(const UpdateProgress& progress, uint32_t width) {
    if (progress.fileCount == 0) {
        return 0;
    }
    const float step = static_cast<float>(width) / static_cast<float>(progress.fileCount);
    const float done = static_cast<float>(progress.fileIndex) - 1.0f;
    return clampedLength(static_cast<float>(progress.filePercent) / 100.0f * step + done * step,
                         width);
}

uint32_t fileFill(const UpdateProgress& progress, uint32_t width) {
    return clampedLength(
        static_cast<float>(progress.filePercent) / 100.0f * static_cast<float>(width), width);
}
