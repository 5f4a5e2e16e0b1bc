#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "updater/update_progress.h"

// The run's progress as text, for runs without a window: two bars redrawn in
// place on a terminal, or plain lines where a script or log collects the
// output and cursor movements would be noise.

// "update [#####-----]  2/4\n" and "file   [##--------]  20%\n".
std::string progressBars(const UpdateProgress& progress, uint32_t barWidth);

// "update: file 2 of 4, 50%\n"
std::string progressLine(const UpdateProgress& progress);

class TerminalProgress {
  public:
    enum class Style { kRedrawnBars, kPlainLines };
    using Writer = std::function<void(const std::string&)>;

    TerminalProgress(Style style, Writer write) : style_(style), write_(std::move(write)) {}

    // Bars are redrawn at every change; plain lines only at a new file or a
    // new quarter of one.
    void show(const UpdateProgress& progress);

  private:
    Style style_;
    Writer write_;
    bool shown_ = false;
    uint64_t lastStep_ = 0;
};
