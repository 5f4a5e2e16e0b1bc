#pragma once

// Requests to iconify a window, as a program sends them to the window
// manager on the root window, seen from the moment this object is made (the
// test's X server has no manager to act on them). Uses DISPLAY.
class IconifyRequests {
  public:
    IconifyRequests();
    ~IconifyRequests();
    IconifyRequests(const IconifyRequests&) = delete;
    IconifyRequests& operator=(const IconifyRequests&) = delete;

    // Whether one has come for this window so far.
    bool seenFor(unsigned long window);

  private:
    void* display_;
    unsigned long changeState_;
};
