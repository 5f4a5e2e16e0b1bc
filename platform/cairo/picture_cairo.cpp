/*
 * Turns PNG bytes into pictures and provides an off-screen ARGB picture onto which they are
 * stretched, and which can be read back by pixel or saved as PNG. Both kinds own one cairo image
 * surface; decodePng and createMemoryPicture return null when cairo reports an error on theirs.
 * The cairoSurfaceOf overloads lend that surface to other cairo code without adding a reference,
 * so the picture has to outlive the use.
 */
#include <cairo.h>

#include <cstring>

#include "platform/cairo/cairo_picture.h"

namespace platform {

namespace {

struct SurfaceDeleter {
    void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};
using SurfacePtr = std::unique_ptr<cairo_surface_t, SurfaceDeleter>;

// Cairo reports a failed creation through the status of the surface it returns, not through a null
// pointer, so the status has to be checked too.
bool usable(cairo_surface_t* surface) {
    return surface && cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS;
}

class CairoPicture : public Picture {
  public:
    explicit CairoPicture(SurfacePtr surface) : surface_(std::move(surface)) {}
    int width() const override { return cairo_image_surface_get_width(surface_.get()); }
    int height() const override { return cairo_image_surface_get_height(surface_.get()); }
    cairo_surface_t* surface() const { return surface_.get(); }

  private:
    SurfacePtr surface_;
};

struct PngReader {
    const uint8_t* bytes;
    size_t size;
    size_t at = 0;

    static cairo_status_t read(void* closure, unsigned char* data, unsigned int length) {
        auto* reader = static_cast<PngReader*>(closure);
        // Compares with what is left instead of adding to `at`, which never passes size, so the
        // subtraction cannot wrap. A request for more than the rest fails whole, without a partial
        // copy.
        if (reader->size - reader->at < length) {
            return CAIRO_STATUS_READ_ERROR;
        }
        std::memcpy(data, reader->bytes + reader->at, length);
        reader->at += length;
        return CAIRO_STATUS_SUCCESS;
    }
};

class CairoMemoryPicture : public MemoryPicture {
  public:
    explicit CairoMemoryPicture(SurfacePtr surface) : surface_(std::move(surface)) {}
    int width() const override { return cairo_image_surface_get_width(surface_.get()); }
    int height() const override { return cairo_image_surface_get_height(surface_.get()); }

    void draw(const Picture& picture, int x, int y, int width, int height) override {
        if (width <= 0 || height <= 0 || picture.width() <= 0 || picture.height() <= 0) {
            return;
        }
        cairo_t* cr = cairo_create(surface_.get());
        cairo_translate(cr, x, y);
        // From here on units are picture pixels: a 1x1 picture drawn at 3x2 scales by 3 and 2, and
        // the 1x1 rectangle below covers 3x2 target pixels.
        cairo_scale(cr, static_cast<double>(width) / picture.width(),
                    static_cast<double>(height) / picture.height());
        // The cast is unchecked: the picture has to be a CairoPicture, as decodePng and
        // pictureOfSurface make.
        cairo_set_source_surface(cr, static_cast<const CairoPicture&>(picture).surface(), 0, 0);
        // Stretched fills must not blur in their own transparent surroundings.
        cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
        cairo_rectangle(cr, 0, 0, picture.width(), picture.height());
        cairo_fill(cr);
        cairo_destroy(cr);
    }

    // Gives premultiplied 0xAARRGGBB, the native-endian layout of CAIRO_FORMAT_ARGB32, and 0
    // outside the picture.
    uint32_t pixel(int x, int y) const override {
        if (x < 0 || y < 0 || x >= width() || y >= height()) {
            return 0;
        }
        // Pending drawing has to reach the memory before it is read directly.
        cairo_surface_flush(surface_.get());
        // Rows are stride bytes apart, which cairo may make larger than width * 4.
        const unsigned char* row =
            cairo_image_surface_get_data(surface_.get()) +
            static_cast<size_t>(y) * cairo_image_surface_get_stride(surface_.get());
        uint32_t value;
        std::memcpy(&value, row + static_cast<size_t>(x) * 4, sizeof value);
        return value;
    }

    bool savePng(const std::string& path) const override {
        return cairo_surface_write_to_png(surface_.get(), path.c_str()) == CAIRO_STATUS_SUCCESS;
    }

    cairo_surface_t* surface() const { return surface_.get(); }

  private:
    SurfacePtr surface_;
};

}  // namespace

std::unique_ptr<Picture> decodePng(const uint8_t* bytes, size_t size) {
    PngReader reader{bytes, size};
    // The stream is read to its end within this call, so neither the reader nor the bytes are
    // needed afterwards.
    SurfacePtr surface(cairo_image_surface_create_from_png_stream(&PngReader::read, &reader));
    if (!usable(surface.get())) {
        return nullptr;
    }
    return std::make_unique<CairoPicture>(std::move(surface));
}

std::unique_ptr<MemoryPicture> createMemoryPicture(int width, int height) {
    SurfacePtr surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height));
    if (!usable(surface.get())) {
        return nullptr;
    }
    return std::make_unique<CairoMemoryPicture>(std::move(surface));
}

cairo_surface_t* cairoSurfaceOf(const MemoryPicture& picture) {
    return static_cast<const CairoMemoryPicture&>(picture).surface();
}

cairo_surface_t* cairoSurfaceOf(const Picture& picture) {
    return static_cast<const CairoPicture&>(picture).surface();
}

std::unique_ptr<Picture> pictureOfSurface(cairo_surface_t* surface) {
    // The picture drops this added reference when destroyed; the caller still owns its own.
    return std::make_unique<CairoPicture>(SurfacePtr(cairo_surface_reference(surface)));
}

}  // namespace platform
