#pragma once

#include <atomic>
#include <thread>

// A minimal XEmbed system tray on the display named by DISPLAY, for screen
// tests: it owns the tray selection, takes every icon that asks to dock into
// its strip at the screen's top-right corner and shows it there, so a test
// can click it like a real tray icon.
class XTrayHost {
  public:
    static constexpr int kIconSize = 24;

    // screenWidth: where the strip ends.
    explicit XTrayHost(int screenWidth);
    ~XTrayHost();
    XTrayHost(const XTrayHost&) = delete;
    XTrayHost& operator=(const XTrayHost&) = delete;

    bool ok() const { return display_ != nullptr; }
    int dockedIcons() const { return docked_.load(); }
    // Screen point in the middle of the first docked icon.
    int firstIconX() const { return stripX_ + kIconSize / 2; }
    int firstIconY() const { return kIconSize / 2; }

  private:
    void serve();
    void dock(unsigned long icon);

    void* display_ = nullptr;
    unsigned long strip_ = 0;
    int stripX_ = 0;
    std::atomic<int> docked_{0};
    std::atomic<bool> stopping_{false};
    std::thread thread_;
};
