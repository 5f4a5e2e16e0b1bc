#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The X server's screen as a test sees it: what is shown at a point, the
// desktop's colour, a screenshot. Uses the display named by DISPLAY.
class XScreen {
  public:
    struct Rgb {
        int r, g, b;
    };

    XScreen();
    ~XScreen();
    XScreen(const XScreen&) = delete;
    XScreen& operator=(const XScreen&) = delete;

    bool ok() const { return display_ != nullptr; }
    // The root window's colour, 0xRRGGBB.
    void paintDesktop(unsigned long rgb);
    Rgb at(int x, int y);
    // The pixels of a rectangle, row by row, as 0xRRGGBB.
    std::vector<uint32_t> area(int x, int y, int width, int height);
    bool save(const std::string& path, int width, int height);

  private:
    void* display_;
};
