#pragma once

#include <mutex>
#include <string>
#include <vector>

// Installs itself as the log hook for its lifetime and keeps every line, so
// tests can check the exact log texts. One at a time per process.
class LogCapture {
  public:
    struct Line {
        int category;
        int level;
        std::string text;
    };

    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<Line> lines() const;
    std::vector<std::string> texts() const;
    // How many lines carry exactly this text.
    int count(const std::string& text) const;
    void clear();

  private:
    static void hook(int category, int level, const char* text);

    mutable std::mutex mutex_;
    std::vector<Line> lines_;
};
