// Draws the splash window's pictures 129 to 135 into the folder given as the
// only argument. Build the target splash_pictures to refresh the PNG files
// kept beside this source; the title needs a Kai font with 岚烬
// ("AR PL KaitiM GB" from the Debian package fonts-arphic-gkai00mp).
#include <cairo.h>
#include <pango/pangocairo.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <string>

namespace {

struct Rgba {
    double r, g, b, a;
};

constexpr Rgba kRimLight{0.85, 0.72, 0.48, 1};
constexpr Rgba kRimDark{0.36, 0.26, 0.16, 1};
constexpr Rgba kTrackTop{0.07, 0.05, 0.04, 1};
constexpr Rgba kTrackBottom{0.14, 0.10, 0.08, 1};

void addStop(cairo_pattern_t* pattern, double at, Rgba c) {
    cairo_pattern_add_color_stop_rgba(pattern, at, c.r, c.g, c.b, c.a);
}

void roundedRect(cairo_t* cr, double x, double y, double w, double h, double r) {
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
    cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
    cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
}

void fillVertical(cairo_t* cr, double top, double bottom,
                  std::initializer_list<std::pair<double, Rgba>> stops) {
    cairo_pattern_t* pattern = cairo_pattern_create_linear(0, top, 0, bottom);
    for (const auto& [at, colour] : stops) {
        addStop(pattern, at, colour);
    }
    cairo_set_source(cr, pattern);
    cairo_fill(cr);
    cairo_pattern_destroy(pattern);
}

// A soft glow filling the ellipse inside the rectangle.
void glow(cairo_t* cr, double x, double y, double w, double h,
          std::initializer_list<std::pair<double, Rgba>> stops) {
    cairo_save(cr);
    cairo_translate(cr, x + w / 2, y + h / 2);
    cairo_scale(cr, w / 2, h / 2);
    cairo_pattern_t* pattern = cairo_pattern_create_radial(0, 0, 0, 0, 0, 1);
    for (const auto& [at, colour] : stops) {
        addStop(pattern, at, colour);
    }
    cairo_set_source(cr, pattern);
    cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
    cairo_fill(cr);
    cairo_pattern_destroy(pattern);
    cairo_restore(cr);
}

// A bar frame: a shadowed metal rim around an opaque dark track. The track
// must be opaque where fills and heads go, since the window paints each new
// state over the last one without clearing.
void barFrame(cairo_t* cr, double x, double y, double w, double h, double inset) {
    const double r = h / 2;
    roundedRect(cr, x - 1, y - 0.5, w + 2, h + 2, r + 1);
    cairo_set_source_rgba(cr, 0, 0, 0, 0.35);
    cairo_fill(cr);
    roundedRect(cr, x, y, w, h, r);
    fillVertical(cr, y, y + h, {{0, kRimLight}, {0.5, kRimDark}, {1, kRimLight}});
    roundedRect(cr, x + inset, y + inset, w - 2 * inset, h - 2 * inset, r - inset);
    fillVertical(cr, y + inset, y + h - inset, {{0, kTrackTop}, {1, kTrackBottom}});
}

void drawOverallFrame(cairo_t* cr) {
    barFrame(cr, 1, 1, 358, 25, 3);
    roundedRect(cr, 27, 9, 307, 10, 5);
    cairo_set_source_rgba(cr, 0.02, 0.015, 0.01, 1);
    cairo_fill(cr);
}

void endCap(cairo_t* cr, double centreX) {
    cairo_move_to(cr, centreX, 4.5);
    cairo_line_to(cr, centreX + 4.5, 9);
    cairo_line_to(cr, centreX, 13.5);
    cairo_line_to(cr, centreX - 4.5, 9);
    cairo_close_path(cr);
    fillVertical(cr, 4.5, 13.5, {{0, kRimLight}, {1, kRimDark}});
}

void drawFileFrame(cairo_t* cr) {
    barFrame(cr, 13, 4, 254, 10, 2);
    endCap(cr, 7);
    endCap(cr, 273);
}

void drawOverallFill(cairo_t* cr) {
    cairo_rectangle(cr, 0, 0, 305, 8);
    fillVertical(cr, 0, 8,
                 {{0, {1.0, 0.91, 0.66, 0.55}},
                  {0.15, {1.0, 0.84, 0.43, 1}},
                  {0.5, {1.0, 0.60, 0.18, 1}},
                  {0.85, {0.88, 0.38, 0.10, 1}},
                  {1, {0.65, 0.24, 0.05, 0.6}}});
}

void drawFileFill(cairo_t* cr) {
    cairo_rectangle(cr, 0, 0, 225, 4);
    fillVertical(
        cr, 0, 4,
        {{0, {1.0, 0.94, 0.78, 0.7}}, {0.4, {1.0, 0.78, 0.35, 1}}, {1, {0.9, 0.47, 0.12, 0.8}}});
}

void drawOverallHead(cairo_t* cr) {
    glow(cr, 0, 0, 43, 15,
         {{0, {1, 1, 0.92, 1}},
          {0.2, {1, 0.86, 0.51, 0.9}},
          {0.5, {1, 0.59, 0.16, 0.45}},
          {1, {1, 0.43, 0.08, 0}}});
}

void drawFileHead(cairo_t* cr) {
    glow(cr, 0, 0, 12, 4,
         {{0, {1, 1, 1, 1}}, {0.5, {1, 0.82, 0.47, 0.8}}, {1, {1, 0.59, 0.16, 0}}});
}

PangoLayout* textLayout(cairo_t* cr, const char* text, const char* font, int letterSpacing) {
    PangoLayout* layout = pango_cairo_create_layout(cr);
    pango_layout_set_text(layout, text, -1);
    PangoFontDescription* description = pango_font_description_from_string(font);
    pango_layout_set_font_description(layout, description);
    pango_font_description_free(description);
    PangoAttrList* attributes = pango_attr_list_new();
    pango_attr_list_insert(attributes, pango_attr_letter_spacing_new(letterSpacing * PANGO_SCALE));
    pango_layout_set_attributes(layout, attributes);
    pango_attr_list_unref(attributes);
    return layout;
}

// Centres the text on centreX with its ink top at top; returns its ink box.
PangoRectangle placeText(cairo_t* cr, PangoLayout* layout, double centreX, double top) {
    PangoRectangle ink;
    pango_layout_get_pixel_extents(layout, &ink, nullptr);
    cairo_move_to(cr, centreX - ink.x - ink.width / 2.0, top - ink.y);
    pango_cairo_layout_path(cr, layout);
    return ink;
}

void drawTitle(cairo_t* cr) {
    PangoLayout* layout = textLayout(cr, "岚烬", "AR PL KaitiM GB 66", 10);
    PangoRectangle ink = placeText(cr, layout, 192, 8);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    for (double width : {14.0, 10.0, 6.0}) {
        cairo_set_line_width(cr, width);
        cairo_set_source_rgba(cr, 0.10, 0.03, 0.0, 0.22);
        cairo_stroke_preserve(cr);
    }
    cairo_set_line_width(cr, 3);
    cairo_set_source_rgba(cr, 0.30, 0.10, 0.02, 1);
    cairo_stroke_preserve(cr);
    fillVertical(
        cr, 8, 8 + ink.height,
        {{0, {1.0, 0.97, 0.83, 1}}, {0.45, {1.0, 0.77, 0.30, 1}}, {1, {0.86, 0.36, 0.09, 1}}});
    g_object_unref(layout);
}

void drawSubtitle(cairo_t* cr) {
    PangoLayout* layout = textLayout(cr, "LANTERN OF ASH", "DejaVu Serif Bold 11", 4);
    PangoRectangle ink = placeText(cr, layout, 192, 114);
    cairo_set_source_rgba(cr, 0.95, 0.85, 0.64, 1);
    cairo_fill(cr);
    g_object_unref(layout);
    const double half = ink.width / 2.0 + 12;
    const double y = 114 + ink.height / 2.0;
    for (double side : {-1.0, 1.0}) {
        const double inner = 192 + side * half;
        const double outer = 192 + side * (half + 60);
        cairo_pattern_t* line = cairo_pattern_create_linear(inner, 0, outer, 0);
        addStop(line, 0, {0.95, 0.78, 0.45, 0.9});
        addStop(line, 1, {0.95, 0.78, 0.45, 0});
        cairo_set_source(cr, line);
        cairo_rectangle(cr, std::min(inner, outer), y - 0.75, 60, 1.5);
        cairo_fill(cr);
        cairo_pattern_destroy(line);
    }
}

void drawEmbers(cairo_t* cr) {
    const double embers[][3] = {
        {58, 40, 5}, {326, 30, 4}, {300, 92, 3}, {86, 96, 3.5}, {348, 70, 2.5}};
    for (const auto& e : embers) {
        glow(cr, e[0] - e[2], e[1] - e[2], 2 * e[2], 2 * e[2],
             {{0, {1, 0.93, 0.7, 0.95}}, {0.4, {1, 0.6, 0.2, 0.5}}, {1, {1, 0.4, 0.1, 0}}});
    }
}

void drawLogo(cairo_t* cr) {
    glow(cr, 2, 0, 380, 145,
         {{0, {0.45, 0.16, 0.03, 0.55}}, {0.6, {0.30, 0.09, 0.02, 0.3}}, {1, {0.2, 0.05, 0, 0}}});
    drawEmbers(cr);
    drawTitle(cr);
    drawSubtitle(cr);
}

bool writePicture(const std::string& folder, int id, int width, int height,
                  const std::function<void(cairo_t*)>& draw) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_t* cr = cairo_create(surface);
    draw(cr);
    cairo_destroy(cr);
    const std::string path = folder + "/" + std::to_string(id) + ".png";
    const bool written = cairo_surface_write_to_png(surface, path.c_str()) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(surface);
    if (!written) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
    }
    return written;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_splash_pictures FOLDER\n");
        return 2;
    }
    const std::string folder = argv[1];
    const bool all = writePicture(folder, 129, 360, 28, drawOverallFrame) &&
                     writePicture(folder, 130, 305, 8, drawOverallFill) &&
                     writePicture(folder, 131, 225, 4, drawFileFill) &&
                     writePicture(folder, 132, 43, 15, drawOverallHead) &&
                     writePicture(folder, 133, 12, 4, drawFileHead) &&
                     writePicture(folder, 134, 280, 15, drawFileFrame) &&
                     writePicture(folder, 135, 384, 145, drawLogo);
    return all ? 0 : 1;
}
