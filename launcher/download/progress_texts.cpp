/*
 * Works out the figures of the progress display and formats them. The functions keep no state, and
 * conversions to whole numbers cut off rather than round.
 */
#include "launcher/download/progress_texts.h"

#include "base/text.h"

float progressFraction(uint64_t doneBytes, uint64_t totalBytes) {
    // The size isn't known yet, and dividing by it would give no usable number.
    if (totalBytes == 0) {
        return 0.0f;
    }
    const float done = static_cast<float>(static_cast<double>(doneBytes));
    const float total = static_cast<float>(static_cast<double>(totalBytes));
    return done / total;
}

float shownFraction(float fraction) {
    // Above 99% the bar is drawn full: 0.995 becomes 1.
    return static_cast<double>(fraction) > 0.99 ? 1.0f : fraction;
}

int32_t fillRightEdge(int32_t left, int32_t pictureWidth, float fraction) {
    // Left 43, width 660 and fraction 0.5 give 330 + 43 = 373.
    return static_cast<int32_t>(static_cast<float>(pictureWidth) * fraction +
                                static_cast<float>(left));
}

std::string percentText(float fraction) {
    // A third gives "33%", and 100% appears only at a full 1.
    return formatString("%d%%", static_cast<int32_t>(fraction * 100.0f));
}

std::string speedText(uint32_t kibPerSecond, bool paused) {
    if (paused) {
        return formatString("%dKB/S", 0);
    }
    // 1024 itself still shows as "1024KB/S", while 1536 becomes "1.50MB/S".
    if (kibPerSecond <= 1024) {
        return formatString("%dKB/S", static_cast<int32_t>(kibPerSecond));
    }
    // The factor is 1/1024, which a float holds exactly.
    const float mib = static_cast<float>(kibPerSecond) * 0.0009765625f;
    return formatString("%.2fMB/S", static_cast<double>(mib));
}

int32_t remainingSeconds(uint64_t doneBytes, uint64_t totalBytes, uint32_t kibPerSecond) {
    // Without a speed there is no estimate, and 0 also avoids the division.
    if (kibPerSecond == 0) {
        return 0;
    }
    // Signed: bytes counted past the announced total give a negative time,
    // not a wrapped one.
    const int64_t leftKib =
        static_cast<int64_t>(totalBytes >> 10) - static_cast<int64_t>(doneBytes >> 10);
    const float left = static_cast<float>(static_cast<double>(leftKib));
    // 2 GiB left are 2097152 KiB, which take 2048 seconds at 1024 KiB/s.
    return static_cast<int32_t>(left / static_cast<float>(kibPerSecond));
}

std::string sizesText(uint64_t doneBytes, uint64_t totalBytes, int32_t seconds) {
    // 3725 seconds are shown as 1:2:5, without leading zeros.
    return formatString("%dMB/%dMB 剩余时间 %d:%d:%d", static_cast<int32_t>(doneBytes >> 20),
                        static_cast<int32_t>(totalBytes >> 20), seconds / 3600,
                        (seconds % 3600) / 60, seconds % 60);
}
