#pragma once

#include <cstdint>
#include <string>

// The arithmetic behind the download's progress bar and texts. The window
// shows these numbers exactly as the 32-bit float steps below leave them,
// so each conversion is part of the result.

// done / total, each widened to double and narrowed to float, divided in
// float; 0 while the total is unknown (0), so the bar stays empty rather
// than non-finite.
float progressFraction(uint64_t doneBytes, uint64_t totalBytes);
// What the bar and the percentage show: above 0.99 counts as whole.
float shownFraction(float fraction);
// The fill's right edge: its picture's width scaled by the fraction, from
// its left edge, truncated.
int32_t fillRightEdge(int32_t left, int32_t pictureWidth, float fraction);
// "%d%%" of the shown fraction.
std::string percentText(float fraction);

// "%dKB/S" up to 1024 KiB/s, "%.2fMB/S" above; always 0KB/S while paused.
std::string speedText(uint32_t kibPerSecond, bool paused);
// Whole seconds until totalBytes at kibPerSecond; 0 at rate 0.
int32_t remainingSeconds(uint64_t doneBytes, uint64_t totalBytes, uint32_t kibPerSecond);
// "%dMB/%dMB 剩余时间 %d:%d:%d": done and total MiB, hours, minutes, seconds.
std::string sizesText(uint64_t doneBytes, uint64_t totalBytes, int32_t seconds);
