#include "updater/terminal_progress.h"

#include "base/text.h"

namespace {

constexpr uint32_t kBarWidth = 40;
// Cursor up two lines: the next bars overwrite the last ones.
constexpr const char* kBackOverBars = "\x1b[2A";

std::string bar(uint32_t filled, uint32_t width) {
    return "[" + std::string(filled, '#') + std::string(width - filled, '-') + "]";
}

uint64_t lineStep(const UpdateProgress& progress) {
    return static_cast<uint64_t>(progress.fileIndex) * 8 + progress.filePercent / 25;
}

}  // namespace

std::string progressBars(const UpdateProgress& progress, uint32_t barWidth) {
    return formatString("update %s %3u/%u\n",
                        bar(overallFill(progress, barWidth), barWidth).c_str(), progress.fileIndex,
                        progress.fileCount) +
           formatString("file   %s %3u%%\n", bar(fileFill(progress, barWidth), barWidth).c_str(),
                        progress.filePercent);
}

std::string progressLine(const UpdateProgress& progress) {
    return formatString("update: file %u of %u, %u%%\n", progress.fileIndex, progress.fileCount,
                        progress.filePercent);
}

void TerminalProgress::show(const UpdateProgress& progress) {
    if (!progress.started()) {
        return;
    }
    if (style_ == Style::kRedrawnBars) {
        write_((shown_ ? kBackOverBars : "") + progressBars(progress, kBarWidth));
    } else if (!shown_ || lineStep(progress) != lastStep_) {
        write_(progressLine(progress));
    }
    shown_ = true;
    lastStep_ = lineStep(progress);
}
