#pragma once

#include <sys/types.h>

#include <string>

// A virtual X server of the test's own: the server picks a free display
// number, the root is black (so a window's transparent pixels read as black
// on a screenshot when no compositor blends them), no TCP. While it lives,
// DISPLAY names it; the old value comes back afterwards.
class XvfbDisplay {
  public:
    XvfbDisplay();
    ~XvfbDisplay();
    XvfbDisplay(const XvfbDisplay&) = delete;
    XvfbDisplay& operator=(const XvfbDisplay&) = delete;

    // False when Xvfb is not installed: the test should skip.
    bool installed() const { return installed_; }
    bool ok() const { return !name_.empty(); }
    // ":N"
    const std::string& name() const { return name_; }

    static constexpr int kWidth = 1024;
    static constexpr int kHeight = 768;

  private:
    pid_t pid_ = -1;
    bool installed_ = true;
    std::string name_;
    std::string oldDisplay_;
    bool hadDisplay_ = false;
};

// GTK keeps its display connection for the life of the process, so every
// test of one process shares this one server.
XvfbDisplay& sharedXvfbDisplay();
