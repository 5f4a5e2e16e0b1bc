/*
 * Feeds progress and fetch states to a TerminalProgress and compares the exact text it writes,
 * control characters included. A recorder collects the pieces in order, so a missing, repeated or
 * misplaced line changes the result. Both styles are covered, as are the readout of a fetch and
 * the lines for retries.
 */
#include "updater/terminal_progress.h"

#include <gtest/gtest.h>

namespace {

struct Recorder {
    std::string text;
    TerminalProgress::Writer writer() {
        // The writer keeps a pointer to this recorder, which must stay in place while the progress
        // object uses it.
        return [this](const std::string& piece) { text += piece; };
    }
};

TEST(TerminalProgress, OneLineIsRedrawnInPlaceAndEndedByTheOutcome) {
    Recorder out;
    TerminalProgress progress(TerminalProgress::Style::kRedrawnLine, 80, out.writer());
    progress.show({0, 0, 30});
    EXPECT_EQ(out.text, "");
    progress.show({2, 1, 0});
    progress.show({2, 1, 10});
    progress.finish("VelaUpdate: done");
    EXPECT_EQ(out.text,
              "\rfile 1 of 2  0%\x1b[K"
              "\rfile 1 of 2  10%\x1b[K"
              "\nVelaUpdate: done\n");
}

TEST(TerminalProgress, PlainLinesOnlyAtANewFileOrQuarter) {
    Recorder out;
    TerminalProgress progress(TerminalProgress::Style::kPlainLines, 80, out.writer());
    // At file 1 the steps are 8 + percent / 25: 8, 8, 8, 9, 10 and 12. The 10 and 24 repeat step 8
    // and print nothing.
    for (uint32_t percent : {0u, 10u, 24u, 25u, 60u, 100u}) {
        progress.show({2, 1, percent});
    }
    progress.show({2, 2, 0});
    progress.finish("VelaUpdate: done");
    EXPECT_EQ(out.text,
              "file 1 of 2  0%\n"
              "file 1 of 2  25%\n"
              "file 1 of 2  60%\n"
              "file 1 of 2  100%\n"
              "file 2 of 2  0%\n"
              "VelaUpdate: done\n");
}

TEST(TerminalProgress, TheEnginesReadoutNamesTheItemItsBytesAndRate) {
    Recorder out;
    TerminalProgress progress(TerminalProgress::Style::kRedrawnLine, 80, out.writer());
    TransferStatus fetch;
    fetch.item = "data/map.pak";
    fetch.bytesDone = 1536;
    fetch.bytesTotal = 4096;
    fetch.bytesPerSecond = 2048;
    // With a byte total set, the fetch is shown as given, and the 37 is not copied into it.
    progress.show({2, 1, 37}, fetch);
    EXPECT_EQ(out.text, "\r" + formatStatusLine(fetch, 80) + "\x1b[K");
    EXPECT_NE(out.text.find("data/map.pak"), std::string::npos);
}

TEST(TerminalProgress, EachRetryOfAnItemGetsAPlainLine) {
    Recorder out;
    TerminalProgress progress(TerminalProgress::Style::kPlainLines, 100, out.writer());
    TransferStatus fetch;
    fetch.item = "data/map.pak";
    fetch.retryCause = "HTTP 503";
    fetch.attempt = 2;
    fetch.attempts = 999;
    fetch.retryInMs = 1000;
    progress.show({2, 1, 0});
    progress.show({2, 1, 0}, fetch);
    // Same item and attempt as the call before, and the same step, so no line is added.
    progress.show({2, 1, 0}, fetch);
    // Formatted before the attempt changes to 3, which would alter the expected text.
    const std::string second = plainLine(formatStatusLine(fetch, 100));
    fetch.attempt = 3;
    progress.show({2, 1, 0}, fetch);
    EXPECT_EQ(out.text, "file 1 of 2  0%\n" + second + plainLine(formatStatusLine(fetch, 100)));
}

TEST(TerminalProgress, ARetrySaysWhatItWaitsFor) {
    Recorder out;
    TerminalProgress progress(TerminalProgress::Style::kPlainLines, 100, out.writer());
    progress.showRetry("config.xml", 3, 999, "connection refused by 127.0.0.1:8080", 4000);
    EXPECT_EQ(out.text,
              "config.xml  connection refused by 127.0.0.1:8080, retry 3 of 999 in 4 s\n");
}

}  // namespace
