/*
 * Draws on memory pictures with GDI+: clearing, filling, copying parts of pictures, writing text
 * and taking snapshots. The functions that change a target make a short-lived graphics object on
 * its bitmap, clipped to the given area, so pixels outside it stay as they are. Nothing is kept
 * between calls, and the results of the drawing calls are not checked.
 */
#include <windows.h>
// GDI+ needs the COM types and min/max before its own headers.
#include <objidl.h>

#include <algorithm>
using std::max;
using std::min;
#include <gdiplus.h>

#include <memory>

#include "platform/picture_drawing.h"
#include "platform/win32/gdiplus_picture.h"
#include "platform/win32/wide_text.h"

namespace platform {

namespace {

// Microsoft's CJK face is missing on systems of other languages and under
// Wine; these faces take its place, whichever is installed first.
constexpr const wchar_t* kCjkFallbacks[] = {L"Microsoft YaHei",
                                            L"SimHei",
                                            L"SimSun",
                                            L"Noto Sans CJK SC",
                                            L"WenQuanYi Zen Hei",
                                            L"WenQuanYi Micro Hei",
                                            L"AR PL UKai CN",
                                            L"AR PL KaitiM GB",
                                            L"Droid Sans Fallback"};

// Takes the bytes from the top down as alpha, red, green and blue: 0x80FF0000 becomes red 255 at
// alpha 128.
Gdiplus::Color colourOf(uint32_t argb) {
    return Gdiplus::Color(static_cast<BYTE>(argb >> 24), static_cast<BYTE>(argb >> 16),
                          static_cast<BYTE>(argb >> 8), static_cast<BYTE>(argb));
}

// Graphics on the target, clipped to the area.
class ClippedGraphics {
  public:
    ClippedGraphics(MemoryPicture& target, const PixelRect& clip)
        : graphics_(&win32::bitmapOf(target)) {
        graphics_.SetClip(Gdiplus::Rect(clip.x, clip.y, clip.width, clip.height));
    }
    Gdiplus::Graphics& get() { return graphics_; }

  private:
    Gdiplus::Graphics graphics_;
};

// Tries the wanted face, then the fallbacks in their listed order, then the system's generic sans
// serif, so text is drawn even when no named face is installed.
std::unique_ptr<Gdiplus::FontFamily> familyFor(const std::string& name) {
    auto family = std::make_unique<Gdiplus::FontFamily>(win32::widen(name).c_str());
    if (family->IsAvailable()) {
        return family;
    }
    for (const wchar_t* fallback : kCjkFallbacks) {
        family = std::make_unique<Gdiplus::FontFamily>(fallback);
        if (family->IsAvailable()) {
            return family;
        }
    }
    // GDI+ owns the shared generic family, which must not be deleted; the clone is what the
    // unique_ptr may own.
    return std::unique_ptr<Gdiplus::FontFamily>(Gdiplus::FontFamily::GenericSansSerif()->Clone());
}

}  // namespace

void clearArea(MemoryPicture& target, const PixelRect& area) {
    ClippedGraphics graphics(target, area);
    // Copying replaces the pixels. With the default blending, a fully transparent brush would
    // change nothing.
    graphics.get().SetCompositingMode(Gdiplus::CompositingModeSourceCopy);
    Gdiplus::SolidBrush clear(Gdiplus::Color(0, 0, 0, 0));
    graphics.get().FillRectangle(&clear, area.x, area.y, area.width, area.height);
}

// Blends over what is there, so an argb with alpha below 255 lets the old pixels show through.
void fillArea(MemoryPicture& target, const PixelRect& area, uint32_t argb) {
    ClippedGraphics graphics(target, area);
    Gdiplus::SolidBrush fill(colourOf(argb));
    graphics.get().FillRectangle(&fill, area.x, area.y, area.width, area.height);
}

void drawPicturePart(MemoryPicture& target, const Picture& picture, int x, int y,
                     const PixelRect& source, const PixelRect& clip) {
    if (source.width <= 0 || source.height <= 0) {
        return;
    }
    ClippedGraphics graphics(target, clip);
    // The destination has the size of the source part, so nothing is scaled, whatever resolution
    // the picture's file states. The part's top left corner lands at x, y.
    graphics.get().DrawImage(&win32::bitmapOf(picture),
                             Gdiplus::Rect(x, y, source.width, source.height), source.x, source.y,
                             source.width, source.height, Gdiplus::UnitPixel);
}

void drawText(MemoryPicture& target, const std::string& text, const TextStyle& style, int x, int y,
              const PixelRect& clip) {
    if (text.empty()) {
        return;
    }
    ClippedGraphics graphics(target, clip);
    // Grey-scale smoothing: sub-pixel colours would be wrong on a
    // see-through surface.
    graphics.get().SetTextRenderingHint(Gdiplus::TextRenderingHintAntiAlias);
    const std::unique_ptr<Gdiplus::FontFamily> family = familyFor(style.family);
    // The size is in pixels, so the text does not grow with the screen's DPI setting.
    const Gdiplus::Font font(family.get(), static_cast<Gdiplus::REAL>(style.sizePixels),
                             style.bold ? Gdiplus::FontStyleBold : Gdiplus::FontStyleRegular,
                             Gdiplus::UnitPixel);
    const Gdiplus::SolidBrush brush(colourOf(style.argb));
    const std::wstring wide = win32::widen(text);
    graphics.get().DrawString(
        wide.c_str(), static_cast<INT>(wide.size()), &font,
        Gdiplus::PointF(static_cast<Gdiplus::REAL>(x), static_cast<Gdiplus::REAL>(y)), &brush);
}

// Copies the pixels into a new bitmap, so later drawing on the source does not change the
// snapshot.
std::unique_ptr<Picture> snapshotPicture(const MemoryPicture& source) {
    auto copy =
        std::make_unique<Gdiplus::Bitmap>(source.width(), source.height(), PixelFormat32bppPARGB);
    {
        // The inner block ends the graphics object before the bitmap is handed on, so its drawing
        // is finished and it no longer holds the bitmap.
        Gdiplus::Graphics graphics(copy.get());
        graphics.SetCompositingMode(Gdiplus::CompositingModeSourceCopy);
        // The cast is needed because bitmapOf() takes a memory picture by non-const reference; the
        // source is only read here.
        graphics.DrawImage(&win32::bitmapOf(const_cast<MemoryPicture&>(source)), 0, 0,
                           source.width(), source.height());
    }
    return win32::pictureOf(std::move(copy));
}

}  // namespace platform
