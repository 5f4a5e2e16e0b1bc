#pragma once

#include <cstdint>

// What the window knows of a run, from the engine's messages 2 and 3. Kept
// and read on the window thread only.
struct UpdateProgress {
    uint32_t fileCount = 0;    // n of the last message 2; 0 until the first
    uint32_t fileIndex = 0;    // i of the last message 2, counting from 1
    uint32_t filePercent = 0;  // of the file in transfer; 0 again at each message 2

    // Message 2: lParam = n * 65536 + i.
    void startFile(int32_t itemOfCount);
    // Message 3.
    void setFilePercent(int32_t percent);

    bool started() const { return fileCount != 0; }
    bool complete() const { return fileIndex == fileCount && filePercent == 100; }
};

// Length of the part of a bar `width` long that stands for the whole run:
// the finished files and the share of the current one, truncated, never past
// the bar's ends.
uint32_t overallFill(const UpdateProgress& progress, uint32_t width);
// The same for the current file.
uint32_t fileFill(const UpdateProgress& progress, uint32_t width);
