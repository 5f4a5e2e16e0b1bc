/*
 * Clears, fills, copies and writes text on a memory picture, and takes independent copies of it.
 * Each drawing function opens its own clipped context on the target's surface, so no colour,
 * operator or clip carries over from one call to the next. Coordinates are target pixels, and
 * nothing outside the given area or clip changes.
 */
#include <pango/pangocairo.h>

#include "platform/cairo/cairo_picture.h"
#include "platform/picture_drawing.h"

namespace platform {

namespace {

// Microsoft's CJK face is rare outside Windows; these take its place.
constexpr char kCjkFallbacks[] = "Noto Sans CJK SC,WenQuanYi Zen Hei,Source Han Sans SC,sans-serif";

// A cairo context on the target, clipped; destroyed with the object.
class ClippedContext {
  public:
    ClippedContext(MemoryPicture& target, const PixelRect& clip)
        : cr_(cairo_create(cairoSurfaceOf(target))) {
        cairo_rectangle(cr_, clip.x, clip.y, clip.width, clip.height);
        cairo_clip(cr_);
    }
    ~ClippedContext() { cairo_destroy(cr_); }
    // A copy would destroy the same context a second time.
    ClippedContext(const ClippedContext&) = delete;
    ClippedContext& operator=(const ClippedContext&) = delete;

    cairo_t* get() const { return cr_; }

  private:
    cairo_t* cr_;
};

// Takes straight, not premultiplied, colour: 0x80FF0000 becomes red 1.0 with alpha 128/255, and
// cairo premultiplies it.
void setArgb(cairo_t* cr, uint32_t argb) {
    cairo_set_source_rgba(cr, ((argb >> 16) & 0xFF) / 255.0, ((argb >> 8) & 0xFF) / 255.0,
                          (argb & 0xFF) / 255.0, ((argb >> 24) & 0xFF) / 255.0);
}

}  // namespace

void clearArea(MemoryPicture& target, const PixelRect& area) {
    ClippedContext cr(target, area);
    // Painting a transparent colour with the default operator would leave the old pixels; CLEAR
    // resets them to 0.
    cairo_set_operator(cr.get(), CAIRO_OPERATOR_CLEAR);
    cairo_paint(cr.get());
}

void fillArea(MemoryPicture& target, const PixelRect& area, uint32_t argb) {
    ClippedContext cr(target, area);
    setArgb(cr.get(), argb);
    // Blends over what is there, so a colour with alpha below 255 lets the old pixels show
    // through.
    cairo_paint(cr.get());
}

void drawPicturePart(MemoryPicture& target, const Picture& picture, int x, int y,
                     const PixelRect& source, const PixelRect& clip) {
    // Cairo accepts a negative width or height and extends the rectangle the other way, so such
    // sizes have to stop here.
    if (source.width <= 0 || source.height <= 0) {
        return;
    }
    ClippedContext cr(target, clip);
    // A second clip intersects the first, leaving only the part inside both rectangles.
    cairo_rectangle(cr.get(), x, y, source.width, source.height);
    cairo_clip(cr.get());
    // Places the whole picture so that its pixel (source.x, source.y) lands on (x, y): with x 10
    // and source.x 4 its left edge is at 6, and column 4 falls on 10.
    cairo_set_source_surface(cr.get(), cairoSurfaceOf(picture), x - source.x, y - source.y);
    cairo_paint(cr.get());
}

void drawText(MemoryPicture& target, const std::string& text, const TextStyle& style, int x, int y,
              const PixelRect& clip) {
    if (text.empty()) {
        return;
    }
    ClippedContext cr(target, clip);
    PangoLayout* layout = pango_cairo_create_layout(cr.get());
    PangoFontDescription* font = pango_font_description_new();
    // Pango takes a comma-separated list in order of preference, so the style's own family comes
    // first.
    const std::string families = style.family + "," + kCjkFallbacks;
    pango_font_description_set_family(font, families.c_str());
    pango_font_description_set_weight(font, style.bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    // An absolute size is in device units, so sizePixels does not depend on the screen's dpi as a
    // point size would.
    pango_font_description_set_absolute_size(font, style.sizePixels * PANGO_SCALE);
    pango_layout_set_font_description(layout, font);
    pango_layout_set_text(layout, text.c_str(), static_cast<int>(text.size()));
    setArgb(cr.get(), style.argb);
    // The layout's top left corner goes here, not the text's baseline.
    cairo_move_to(cr.get(), x, y);
    pango_cairo_show_layout(cr.get(), layout);
    pango_font_description_free(font);
    g_object_unref(layout);
}

std::unique_ptr<Picture> snapshotPicture(const MemoryPicture& source) {
    cairo_surface_t* copy =
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, source.width(), source.height());
    cairo_t* cr = cairo_create(copy);
    cairo_set_source_surface(cr, cairoSurfaceOf(source), 0, 0);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_destroy(cr);
    std::unique_ptr<Picture> picture = pictureOfSurface(copy);
    // The picture holds its own reference, so this leaves it as the only owner.
    cairo_surface_destroy(copy);
    return picture;
}

}  // namespace platform
