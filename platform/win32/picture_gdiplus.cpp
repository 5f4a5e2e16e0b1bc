/*
 * Decodes, draws, reads back and saves pictures through GDI+. decodePng turns PNG bytes into a
 * GdiplusPicture, which owns its bitmap; createMemoryPicture gives a GdiplusMemoryPicture, whose
 * draw scales such pictures into a pixel buffer that can be read directly or saved as PNG. Both
 * functions start GDI+ through gdiplusReady before they build a bitmap, and give null when it does
 * not start. The accessors in win32 cast the abstract pictures back to these two classes without a
 * check, so they may only be given pictures made here.
 */
#include <windows.h>
// The COM stream types come after the Windows ones.
#include <objidl.h>
#include <shlwapi.h>
// GDI+ needs the COM types and min/max before its own headers.
#include <algorithm>
using std::max;
using std::min;
#include <gdiplus.h>

#include <vector>

#include "platform/win32/gdiplus_picture.h"
#include "platform/win32/wide_text.h"

namespace platform {

namespace {

// GDI+ is started with the first picture and left running until the end.
bool gdiplusReady() {
    // The initializer runs once, even when several threads call at the same time, and a failed
    // start is remembered rather than tried again. The token is dropped because nothing here shuts
    // GDI+ down.
    static const bool ready = [] {
        Gdiplus::GdiplusStartupInput input;
        ULONG_PTR token = 0;
        return Gdiplus::GdiplusStartup(&token, &input, nullptr) == Gdiplus::Ok;
    }();
    return ready;
}

class GdiplusPicture : public Picture {
  public:
    // Takes ownership; bitmap must not be null, since the getters dereference it.
    explicit GdiplusPicture(std::unique_ptr<Gdiplus::Bitmap> bitmap) : bitmap_(std::move(bitmap)) {}
    int width() const override { return static_cast<int>(bitmap_->GetWidth()); }
    int height() const override { return static_cast<int>(bitmap_->GetHeight()); }
    Gdiplus::Bitmap& bitmap() const { return *bitmap_; }

  private:
    std::unique_ptr<Gdiplus::Bitmap> bitmap_;
};

// The PNG encoder's class id, looked up among the installed encoders.
bool pngEncoder(CLSID& id) {
    UINT count = 0;
    UINT bytes = 0;
    Gdiplus::GetImageEncodersSize(&count, &bytes);
    // The block is larger than count structures: the strings they point to, such as MimeType, lie
    // in it too, so buffer must outlive the comparisons below.
    std::vector<uint8_t> buffer(bytes);
    auto* encoders = reinterpret_cast<Gdiplus::ImageCodecInfo*>(buffer.data());
    if (bytes == 0 || Gdiplus::GetImageEncoders(count, bytes, encoders) != Gdiplus::Ok) {
        return false;
    }
    for (UINT i = 0; i < count; ++i) {
        if (std::wstring(encoders[i].MimeType) == L"image/png") {
            id = encoders[i].Clsid;
            return true;
        }
    }
    return false;
}

// Pixels live in our own buffer; the bitmap and its graphics draw into it.
class GdiplusMemoryPicture : public MemoryPicture {
  public:
    // Both sides must be positive, which createMemoryPicture sees to. A row takes width * 4 bytes
    // with no padding, and the zeroed buffer starts out fully transparent.
    GdiplusMemoryPicture(int width, int height)
        : width_(width),
          height_(height),
          pixels_(static_cast<size_t>(width) * static_cast<size_t>(height), 0),
          bitmap_(width, height, width * 4, PixelFormat32bppPARGB,
                  reinterpret_cast<BYTE*>(pixels_.data())) {}

    int width() const override { return width_; }
    int height() const override { return height_; }

    void draw(const Picture& picture, int x, int y, int width, int height) override {
        if (width <= 0 || height <= 0 || picture.width() <= 0 || picture.height() <= 0) {
            return;
        }
        Gdiplus::Graphics graphics(&bitmap_);
        // Blends with what earlier draws left, so the order of draws matters.
        graphics.SetCompositingMode(Gdiplus::CompositingModeSourceOver);
        graphics.SetInterpolationMode(Gdiplus::InterpolationModeHighQualityBicubic);
        graphics.SetPixelOffsetMode(Gdiplus::PixelOffsetModeHalf);
        // Stretched fills must not blur in their own transparent surroundings.
        Gdiplus::ImageAttributes attributes;
        attributes.SetWrapMode(Gdiplus::WrapModeTileFlipXY);
        auto& source = static_cast<const GdiplusPicture&>(picture).bitmap();
        graphics.DrawImage(&source, Gdiplus::Rect(x, y, width, height), 0, 0, picture.width(),
                           picture.height(), Gdiplus::UnitPixel, &attributes);
    }

    uint32_t pixel(int x, int y) const override {
        if (x < 0 || y < 0 || x >= width_ || y >= height_) {
            return 0;
        }
        // Rows follow one another without gaps: in a picture 10 wide, x 3 and y 2 give index 23.
        // Colours are premultiplied, so half-transparent pure red reads as 0x80800000.
        return pixels_[static_cast<size_t>(y) * static_cast<size_t>(width_) +
                       static_cast<size_t>(x)];
    }

    bool savePng(const std::string& path) const override {
        CLSID png{};
        return pngEncoder(png) && const_cast<Gdiplus::Bitmap&>(bitmap_).Save(
                                      win32::widen(path).c_str(), &png, nullptr) == Gdiplus::Ok;
    }

    const uint32_t* pixels() const { return pixels_.data(); }
    Gdiplus::Bitmap& bitmap() { return bitmap_; }

  private:
    int width_;
    int height_;
    // Declared before bitmap_, so the buffer exists when the bitmap is built on it and is freed
    // only after the bitmap is gone.
    std::vector<uint32_t> pixels_;
    Gdiplus::Bitmap bitmap_;
};

}  // namespace

std::unique_ptr<Picture> decodePng(const uint8_t* bytes, size_t size) {
    static constexpr uint8_t kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    // The length test must come before the comparison, which reads eight bytes; the UINT_MAX test
    // keeps the cast below from cutting the size short.
    if (!gdiplusReady() || size < sizeof kSignature ||
        !std::equal(kSignature, kSignature + sizeof kSignature, bytes) || size > UINT_MAX) {
        return nullptr;
    }
    IStream* stream = ::SHCreateMemStream(bytes, static_cast<UINT>(size));
    if (!stream) {
        return nullptr;
    }
    std::unique_ptr<Gdiplus::Bitmap> decoded(Gdiplus::Bitmap::FromStream(stream));
    stream->Release();
    // FromStream can return an object that failed to load, so its status has to be asked as well.
    if (!decoded || decoded->GetLastStatus() != Gdiplus::Ok) {
        return nullptr;
    }
    // A copy of its own, so the picture does not depend on the stream.
    const int width = static_cast<int>(decoded->GetWidth());
    const int height = static_cast<int>(decoded->GetHeight());
    auto copy = std::make_unique<Gdiplus::Bitmap>(width, height, PixelFormat32bppPARGB);
    {
        Gdiplus::Graphics graphics(copy.get());
        graphics.SetCompositingMode(Gdiplus::CompositingModeSourceCopy);
        // The size is given because DrawImage without it scales by resolution: 72 dpi pixels on a
        // 96 dpi bitmap would come out a third larger.
        graphics.DrawImage(decoded.get(), 0, 0, width, height);
    }
    if (copy->GetLastStatus() != Gdiplus::Ok) {
        return nullptr;
    }
    return std::make_unique<GdiplusPicture>(std::move(copy));
}

std::unique_ptr<MemoryPicture> createMemoryPicture(int width, int height) {
    if (!gdiplusReady() || width <= 0 || height <= 0) {
        return nullptr;
    }
    return std::make_unique<GdiplusMemoryPicture>(width, height);
}

namespace win32 {

// Points into the picture's own buffer, so it is valid only while the picture lives.
const uint32_t* pixelsOf(const MemoryPicture& picture) {
    return static_cast<const GdiplusMemoryPicture&>(picture).pixels();
}

Gdiplus::Bitmap& bitmapOf(const Picture& picture) {
    return static_cast<const GdiplusPicture&>(picture).bitmap();
}

Gdiplus::Bitmap& bitmapOf(MemoryPicture& picture) {
    return static_cast<GdiplusMemoryPicture&>(picture).bitmap();
}

std::unique_ptr<Picture> pictureOf(std::unique_ptr<Gdiplus::Bitmap> bitmap) {
    return std::make_unique<GdiplusPicture>(std::move(bitmap));
}

// The caller owns the icon and frees it with DestroyIcon.
HICON iconOf(const Picture& picture) {
    HICON icon = nullptr;
    return bitmapOf(picture).GetHICON(&icon) == Gdiplus::Ok ? icon : nullptr;
}

}  // namespace win32

}  // namespace platform
