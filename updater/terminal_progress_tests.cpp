#include "updater/terminal_progress.h"

#include <gtest/gtest.h>

namespace {

TEST(TerminalProgress, BarsShowTheWholeRunAndTheCurrentFile) {
    EXPECT_EQ(progressBars({4, 2, 50}, 8),
              "update [###-----]   2/4\n"
              "file   [####----]  50%\n");
    EXPECT_EQ(progressBars({1, 1, 100}, 4),
              "update [####]   1/1\n"
              "file   [####] 100%\n");
}

struct Recorder {
    std::string text;
    TerminalProgress::Writer writer() {
        return [this](const std::string& piece) { text += piece; };
    }
};

TEST(TerminalProgress, BarsAreRedrawnOverThePreviousOnes) {
    Recorder out;
    TerminalProgress progress(TerminalProgress::Style::kRedrawnBars, out.writer());
    progress.show({0, 0, 30});
    EXPECT_EQ(out.text, "");
    progress.show({2, 1, 0});
    progress.show({2, 1, 10});
    const std::string first = progressBars({2, 1, 0}, 40);
    EXPECT_EQ(out.text, first + "\x1b[2A" + progressBars({2, 1, 10}, 40));
}

TEST(TerminalProgress, PlainLinesOnlyAtANewFileOrQuarter) {
    Recorder out;
    TerminalProgress progress(TerminalProgress::Style::kPlainLines, out.writer());
    for (uint32_t percent : {0u, 10u, 24u, 25u, 60u, 100u}) {
        progress.show({2, 1, percent});
    }
    progress.show({2, 2, 0});
    EXPECT_EQ(out.text,
              "update: file 1 of 2, 0%\n"
              "update: file 1 of 2, 25%\n"
              "update: file 1 of 2, 60%\n"
              "update: file 1 of 2, 100%\n"
              "update: file 2 of 2, 0%\n");
}

}  // namespace
