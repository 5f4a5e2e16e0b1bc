/*
 * Turns a text of sink names into per-level bit sets, then formats a line once and sends it to
 * each sink that is both in its level's set and switched on.
 */
#include "base/log_out.h"

#include "base/text.h"

namespace mw {

namespace {

struct SinkName {
    const char* name;
    LogSinkBit bit;
};
constexpr SinkName kSinkNames[] = {
    {"FILE", kFileSink},
    {"LOGSERVER", kLogServerSink},
    {"REPORTSERVER", kReportServerSink},
};

bool isLevel(int32_t level) {
    return level >= 0 && level < kLogLevelCount;
}

}  // namespace

void CLogOut::setLevelSinks(int32_t level, const std::string& text) {
    threshold = level;
    if (!isLevel(level)) {
        return;
    }
    for (const std::string& piece : splitText(text, ",")) {
        for (const SinkName& sink : kSinkNames) {
            if (equalsNoCase(piece, sink.name)) {
                // Bits are only added, so a second call for the same level keeps the earlier
                // sinks.
                sinks[level] |= sink.bit;
            }
        }
    }
}

void CLogOut::writeLine(int32_t category, int32_t level, const char* text, LogSinkSet& out) const {
    const TimeVal time = out.now();
    // FATAL is 0, so a threshold of WARN (2) drops FATAL and ERR. The range check also guards the
    // index into sinks below.
    if (level < threshold || !isLevel(level)) {
        return;
    }
    const std::string line = formatLogLine(time, category, level, text);
    for (const SinkName& sink : kSinkNames) {
        if ((sinks[level] & sink.bit) && out.isOn(sink.bit)) {
            out.emit(sink.bit, category, level, line);
        }
    }
}

}  // namespace mw
