#pragma once

#include <cstdint>

// The one logging call of the whole system. Silent until the logging service
// installs its dispatcher (see log_start.h); callable from any thread.

enum LogCategory : int32_t {
    MAIN = 0,
    GRAPHIC = 1,
    ROLE = 2,
    ANIMATION = 3,
    SCRIPT = 4,
    NETWORK = 5,
    PHYX = 6,
    PLUGIN = 7,
    RES = 8,
    GUI = 9,
    SOUND = 10,
};
constexpr int32_t kLogCategoryCount = 11;

enum LogLevel : int32_t {
    FATAL = 0,
    ERR = 1,
    WARN = 2,
    DEBUG = 3,
    INFO = 4,
};
constexpr int32_t kLogLevelCount = 5;

const char* logCategoryName(int32_t category);
const char* logLevelName(int32_t level);

using LogHook = void (*)(int32_t category, int32_t level, const char* text);

// Installed once at start-up, before other threads run; read without a lock.
void setLogHook(LogHook hook);
LogHook logHook();

void log(int32_t category, int32_t level, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
void logError(int32_t category, const char* format, ...) __attribute__((format(printf, 2, 3)));
