/*
 * Formats a printf-style message into a stack buffer and hands it to one process-wide hook;
 * without a hook, a message is dropped before formatting. Setting a hook also points the platform
 * layer's failure sink at logError, so those failures take the same route, and clearing the hook
 * clears that sink.
 */
#include "base/log.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>

#include "platform/failure_report.h"

namespace {

std::atomic<LogHook> theHook{nullptr};

const char* const kCategoryNames[kLogCategoryCount] = {
    "MAIN", "GRAPHIC", "ROLE", "ANIMATION", "SCRIPT", "NETWORK",
    "PHYX", "PLUGIN",  "RES",  "GUI",       "SOUND",
};
const char* const kLevelNames[kLogLevelCount] = {"FATAL", "ERR", "WARN", "DEBUG", "INFO"};

template <size_t N>
void dispatch(int32_t category, int32_t level, const char* format, va_list args) {
    // Loaded once, so the hook tested for null is the one called even if setLogHook runs in
    // between.
    LogHook hook = theHook.load(std::memory_order_acquire);
    if (!hook || !format) {
        return;
    }
    // vsnprintf cuts the text to N - 1 characters plus NUL: 4095 for log, 2047 for logError. The
    // buffer ends with this call, so a hook must copy what it keeps.
    char text[N];
    vsnprintf(text, sizeof text, format, args);
    hook(category, level, text);
}

void logPlatformFailure(const char* line) {
    logError(MAIN, "%s", line);
}

}  // namespace

const char* logCategoryName(int32_t category) {
    return category >= 0 && category < kLogCategoryCount ? kCategoryNames[category] : "";
}

const char* logLevelName(int32_t level) {
    return level >= 0 && level < kLogLevelCount ? kLevelNames[level] : "";
}

void setLogHook(LogHook hook) {
    theHook.store(hook, std::memory_order_release);
    platform::setFailureSink(hook ? &logPlatformFailure : nullptr);
}

LogHook logHook() {
    return theHook.load(std::memory_order_acquire);
}

void log(int32_t category, int32_t level, const char* format, ...) {
    va_list args;
    va_start(args, format);
    dispatch<4096>(category, level, format, args);
    va_end(args);
}

void logError(int32_t category, const char* format, ...) {
    va_list args;
    va_start(args, format);
    dispatch<2048>(category, ERR, format, args);
    va_end(args);
}
