#pragma once

#include <cstdint>
#include <string>

struct PageRect {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
};

// The browser views of the page window, as an edition fills them. The page
// window implements it; views stay hidden until their documents are done.
class PageViews {
  public:
    enum class View { kFirst, kSecond };

    virtual void hideAll() = 0;
    // Places the view, loads url in it; a silent view shows no script errors.
    virtual void load(View view, const PageRect& place, const std::string& url, bool silent) = 0;
    // The Chromium-based view, for editions without the system browser.
    virtual bool openChromiumView(const std::string& url, const PageRect& place) = 0;
    virtual void closeChromiumView() = 0;

  protected:
    ~PageViews() = default;
};
