/*
 * Configures CLogOut objects from sink texts and looks at what they emit into a recording
 * LogSinkSet instead of real files or servers. Some tests read the stored bits and threshold
 * directly, others send a line through and collect the sinks it reached. Both the level's set and
 * the switched-on bits decide the outcome, so the routing tests vary the two separately.
 */
#include "base/log_out.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using mw::CLogOut;

// Records what would reach each switched-on sink.
class RecordingSinks : public mw::LogSinkSet {
  public:
    explicit RecordingSinks(int32_t onBits) : onBits_(onBits) {}

    bool isOn(int32_t sink) const override { return (onBits_ & sink) != 0; }
    // A constant time makes the emitted lines repeatable, so a test can build the expected line
    // itself.
    TimeVal now() const override { return {}; }
    void emit(int32_t sink, int32_t, int32_t, const std::string& line) override {
        emitted.push_back({sink, line});
    }

    struct Emission {
        int32_t sink;
        std::string line;
    };
    std::vector<Emission> emitted;

  private:
    int32_t onBits_;
};

// Sends one line and returns the bits of the sinks it reached, or 0 if it was dropped. A sink hit
// twice would not show here, since the bits are merged.
int32_t sinksOf(CLogOut& out, int32_t level, int32_t onBits) {
    RecordingSinks sinks(onBits);
    out.writeLine(MAIN, level, "text", sinks);
    int32_t reached = 0;
    for (const auto& emission : sinks.emitted) {
        reached |= emission.sink;
    }
    return reached;
}

TEST(CLogOut, SinkTextsTable) {
    struct Case {
        const char* name;
        const char* text;
        int32_t bits;
    };
    // Pieces are compared as they stand: after "LOGSERVER, FILE" is split at the comma, the second
    // piece keeps its leading space and matches no name.
    const Case cases[] = {
        {"letter case ignored", "LOGSERVER,file", mw::kLogServerSink | mw::kFileSink},
        {"space after comma does not match", "LOGSERVER, FILE", mw::kLogServerSink},
        {"report server", "REPORTSERVER", mw::kReportServerSink},
        {"unknown pieces skipped", "bogus,,FILE", mw::kFileSink},
        {"empty", "", 0},
    };
    for (const Case& c : cases) {
        // Each case needs a new object, because the bits of earlier calls would stay set.
        CLogOut out;
        out.setLevelSinks(WARN, c.text);
        EXPECT_EQ(out.sinks[WARN], c.bits) << c.name;
        EXPECT_EQ(out.threshold, WARN) << c.name;
    }
}

TEST(CLogOut, BitsAccumulateAndTheLastCallSetsTheThreshold) {
    CLogOut out;
    out.setLevelSinks(ERR, "FILE");
    out.setLevelSinks(ERR, "LOGSERVER");
    out.setLevelSinks(DEBUG, "FILE");
    EXPECT_EQ(out.sinks[ERR], mw::kFileSink | mw::kLogServerSink);
    EXPECT_EQ(out.threshold, DEBUG);
    // The ERR set still holds both sinks, but ERR is 1 and the last call left the threshold at 3,
    // so nothing is sent.
    EXPECT_EQ(sinksOf(out, ERR, mw::kFileSink | mw::kLogServerSink), 0) << "below threshold";
    EXPECT_EQ(sinksOf(out, DEBUG, mw::kFileSink), mw::kFileSink);
}

TEST(CLogOut, LauncherAndUpdaterRouting) {
    const int32_t serversOnly = mw::kLogServerSink;  // the launcher opens no file
    const int32_t fileAndServer = mw::kFileSink | mw::kLogServerSink;
    CLogOut launcher;
    launcher.setLevelSinks(DEBUG, "LOGSERVER");
    launcher.setLevelSinks(INFO, "LOGSERVER");
    launcher.setLevelSinks(ERR, "LOGSERVER,FILE");
    // FATAL is set last, which leaves the threshold at 0 and lets the other levels through. The
    // updater below ends the same way; with DEBUG last, ERR lines would be dropped.
    launcher.setLevelSinks(FATAL, "REPORTSERVER");
    CLogOut updater;
    updater.setLevelSinks(DEBUG, "LOGSERVER");
    updater.setLevelSinks(ERR, "LOGSERVER,FILE");
    updater.setLevelSinks(FATAL, "LOGSERVER,FILE");
    struct Case {
        const char* name;
        CLogOut& out;
        int32_t onBits;
        int32_t level;
        int32_t reached;
    };
    // The zero results have different causes. Launcher FATAL goes only to the report server, which
    // is not switched on, while launcher WARN and updater INFO pass the threshold but have empty
    // sets.
    const Case cases[] = {
        {"launcher INFO", launcher, serversOnly, INFO, mw::kLogServerSink},
        {"launcher FATAL", launcher, serversOnly, FATAL, 0},
        {"launcher WARN", launcher, serversOnly, WARN, 0},
        {"launcher ERR", launcher, serversOnly, ERR, mw::kLogServerSink},
        {"updater FATAL", updater, fileAndServer, FATAL, fileAndServer},
        {"updater ERR", updater, fileAndServer, ERR, fileAndServer},
        {"updater DEBUG", updater, fileAndServer, DEBUG, mw::kLogServerSink},
        {"updater INFO", updater, fileAndServer, INFO, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(sinksOf(c.out, c.level, c.onBits), c.reached) << c.name;
    }
}

TEST(CLogOut, LevelOutsideTheTableIsDropped) {
    CLogOut out;
    out.setLevelSinks(FATAL, "FILE");
    // Level 5 passes the threshold of 0 and is stopped by the range check alone; -1 already falls
    // below the threshold.
    EXPECT_EQ(sinksOf(out, kLogLevelCount, mw::kFileSink), 0);
    EXPECT_EQ(sinksOf(out, -1, mw::kFileSink), 0);
}

TEST(CLogOut, EverySinkGetsTheSameFormattedLine) {
    CLogOut out;
    out.setLevelSinks(ERR, "FILE,LOGSERVER");
    RecordingSinks sinks(mw::kFileSink | mw::kLogServerSink);
    out.writeLine(NETWORK, ERR, "Incorrect Port", sinks);
    ASSERT_EQ(sinks.emitted.size(), 2u);
    // The empty time equals what RecordingSinks::now returns, so both lines carry the same stamp.
    EXPECT_EQ(sinks.emitted[0].line, formatLogLine({}, NETWORK, ERR, "Incorrect Port"));
    EXPECT_EQ(sinks.emitted[1].line, sinks.emitted[0].line);
}

}  // namespace
