#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "base/log_line.h"

// The logging service behind log() and logError(): per-category routing to a
// log file and to the local log server over UDP. Configure it once at
// start-up, before other threads run: startLogging, then one setLevelSinks
// per level. Afterwards every thread may log at once without a lock.

constexpr char kLogServer[] = "127.0.0.1";  // port 2323

// Installs the dispatcher. With a file path, creates its folders and opens
// the file, appending unless it has grown past 1000000 bytes (then it starts
// afresh). Always opens the socket to the log server ("host" or "host:port").
// Does nothing when logging already runs.
void startLogging(const std::optional<std::string>& filePath,
                  const std::string& logServer = kLogServer);

// For every category: lines of this level go to the sinks named in the text
// ("FILE", "LOGSERVER", "REPORTSERVER" joined by ","), and lines of a lower
// level number are dropped from now on.
void setLevelSinks(int32_t level, const std::string& text);

// Uninstalls the dispatcher, closes the file and the sockets and forgets the
// routing, so the next test starts from a process that never logged.
void stopLoggingForTesting();
// The clock that stamps lines; TimeVal::now unless replaced. Set it before
// startLogging.
void setLogClockForTesting(TimeVal (*clock)());
