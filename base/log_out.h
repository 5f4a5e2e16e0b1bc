#pragma once

#include <cstdint>
#include <string>

#include "base/log.h"
#include "base/log_line.h"
#include "base/ref_counted.h"

namespace mw {

// Sink bits as they appear in a CLogOut's per-level sets.
enum LogSinkBit : int32_t {
    kFileSink = 2,
    kLogServerSink = 4,
    kReportServerSink = 8,
};

// The sinks a CLogOut writes through: which are switched on, the clock, and
// the emission of one finished line. Called from any logging thread at once.
class LogSinkSet {
  public:
    virtual bool isOn(int32_t sink) const = 0;
    virtual TimeVal now() const = 0;
    virtual void emit(int32_t sink, int32_t category, int32_t level, const std::string& line) = 0;

  protected:
    ~LogSinkSet() = default;
};

// Routing of one category: for each level, the set of sinks its lines go to.
// Configured at start-up only, then read by every logging thread without a lock.
class CLogOut : public CReferenced {
  public:
    // Sets the threshold to this level and adds the sinks named in the text
    // (names joined by ",", letter case ignored, unknown pieces skipped).
    void setLevelSinks(int32_t level, const std::string& text);
    void writeLine(int32_t category, int32_t level, const char* text, LogSinkSet& sinks) const;

    int32_t sinks[kLogLevelCount] = {};
    // Lines of a level number below it are not emitted.
    int32_t threshold = 0;
};

}  // namespace mw
