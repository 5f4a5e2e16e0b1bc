/*
 * Wraps cairo and pango calls into shapes, gradients, shadows and text outlines. The shape and
 * text path helpers only add to the context's current path; the fill and stroke helpers paint that
 * path and, unless they preserve it, clear it. Callers therefore build a path first and paint it
 * next, and the source colour or gradient set by a helper stays in the context unless the helper
 * restores it.
 */
#include "tools/pictures/picture_kit.h"

#include <algorithm>
#include <cmath>

namespace {

// Stop positions run from 0 at the pattern's start to 1 at its end.
void addStops(cairo_pattern_t* pattern, Stops stops) {
    for (const auto& [at, c] : stops) {
        cairo_pattern_add_color_stop_rgba(pattern, at, c.r, c.g, c.b, c.a);
    }
}

void useLinear(cairo_t* cr, double x0, double y0, double x1, double y1, Stops stops) {
    cairo_pattern_t* pattern = cairo_pattern_create_linear(x0, y0, x1, y1);
    addStops(pattern, stops);
    cairo_set_source(cr, pattern);
    // The context holds its own reference to the pattern, so this one can go at once.
    cairo_pattern_destroy(pattern);
}

}  // namespace

void setColour(cairo_t* cr, Rgba c) {
    cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a);
}

void roundedRect(cairo_t* cr, double x, double y, double w, double h, double r) {
    // A larger radius would make the corner arcs overlap: a 100 by 20 box asked for 15 gets 10,
    // which turns its short sides into half circles.
    r = std::min({r, w / 2, h / 2});
    // Starts a separate piece of path, as cairo_arc would otherwise draw a line from the current
    // point. Cairo also joins the four arcs with lines, which gives the straight sides.
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
    cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
    cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
}

void fillVertical(cairo_t* cr, double top, double bottom, Stops stops) {
    useLinear(cr, 0, top, 0, bottom, stops);
    cairo_fill(cr);
}

void fillHorizontal(cairo_t* cr, double left, double right, Stops stops) {
    useLinear(cr, left, 0, right, 0, stops);
    cairo_fill(cr);
}

// The path stays in place, so a strokeVertical can follow directly; that call then clears it.
void fillVerticalPreserve(cairo_t* cr, double top, double bottom, Stops stops) {
    useLinear(cr, 0, top, 0, bottom, stops);
    cairo_fill_preserve(cr);
}

void strokeVertical(cairo_t* cr, double top, double bottom, double width, Stops stops) {
    useLinear(cr, 0, top, 0, bottom, stops);
    cairo_set_line_width(cr, width);
    cairo_stroke(cr);
}

void glow(cairo_t* cr, double x, double y, double w, double h, Stops stops) {
    // Maps the unit circle onto the ellipse, so one radial gradient serves every shape: a 200 by
    // 100 box scales by 100 and 50. Both w and h must be non-zero, as a zero scale puts the
    // context into an error state.
    cairo_save(cr);
    cairo_translate(cr, x + w / 2, y + h / 2);
    cairo_scale(cr, w / 2, h / 2);
    cairo_pattern_t* pattern = cairo_pattern_create_radial(0, 0, 0, 0, 0, 1);
    addStops(pattern, stops);
    cairo_set_source(cr, pattern);
    cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
    cairo_fill(cr);
    cairo_pattern_destroy(pattern);
    cairo_restore(cr);
}

void softShadow(cairo_t* cr, double x, double y, double w, double h, double r, double spread,
                Rgba colour) {
    // Two layers for each pixel of spread, and at least one: a spread of 8 gives 16 layers, each
    // half a pixel larger than the next.
    const int steps = std::max(1, static_cast<int>(spread * 2));
    for (int i = steps; i >= 1; --i) {
        const double grow = spread * i / steps;
        roundedRect(cr, x - grow, y - grow, w + 2 * grow, h + 2 * grow, r + grow);
        // The layers add up towards the middle, where all of them overlap, while the rim gets just
        // one. They blend rather than sum, so the middle stays below colour.a: 0.8 over 16 layers
        // is 0.05 each and reaches about 0.56.
        setColour(cr, {colour.r, colour.g, colour.b, colour.a / steps});
        cairo_fill(cr);
    }
}

void fadingLine(cairo_t* cr, double left, double right, double y, double width, Rgba colour) {
    cairo_rectangle(cr, left, y - width / 2, right - left, width);
    // Keeps the red, green and blue of the colour, so that only the opacity changes along the
    // fade. From 100 to 600 the line has its full colour between 200 and 500.
    Rgba clear = colour;
    clear.a = 0;
    fillHorizontal(cr, left, right, {{0, clear}, {0.2, colour}, {0.8, colour}, {1, clear}});
}

void emberLettering(cairo_t* cr, double top, double bottom,
                    std::initializer_list<double> haloWidths, double haloAlpha) {
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    // A stroke lies half inside the outline, and the opaque fill at the end covers that half; so a
    // width of 10 shows as 5 pixels of halo. Every stroke preserves the path for the next step,
    // and the fill clears it.
    for (double width : haloWidths) {
        cairo_set_line_width(cr, width);
        cairo_set_source_rgba(cr, 0.10, 0.03, 0.0, haloAlpha);
        cairo_stroke_preserve(cr);
    }
    cairo_set_line_width(cr, 3);
    cairo_set_source_rgba(cr, 0.30, 0.10, 0.02, 1);
    cairo_stroke_preserve(cr);
    fillVertical(cr, top, bottom,
                 {{0, {1.0, 0.97, 0.83}}, {0.45, {1.0, 0.77, 0.30}}, {1, {0.86, 0.36, 0.09}}});
}

// The layout keeps its own copy of the font description and its own reference to the attributes,
// so both are released here. Spacing is given in pixels and passed on in Pango units: 1.5 becomes
// 1536.
PangoLayout* textLayout(cairo_t* cr, const char* text, const char* font, double letterSpacing) {
    PangoLayout* layout = pango_cairo_create_layout(cr);
    pango_layout_set_text(layout, text, -1);
    PangoFontDescription* description = pango_font_description_from_string(font);
    pango_layout_set_font_description(layout, description);
    pango_font_description_free(description);
    PangoAttrList* attributes = pango_attr_list_new();
    pango_attr_list_insert(
        attributes, pango_attr_letter_spacing_new(static_cast<int>(letterSpacing * PANGO_SCALE)));
    pango_layout_set_attributes(layout, attributes);
    pango_attr_list_unref(attributes);
    return layout;
}

PangoRectangle textPathCentred(cairo_t* cr, PangoLayout* layout, double centreX, double centreY) {
    PangoRectangle ink;
    pango_layout_get_pixel_extents(layout, &ink, nullptr);
    const double left = centreX - ink.width / 2.0;
    const double top = centreY - ink.height / 2.0;
    // The ink seldom starts at the layout's origin, so its offset is taken off. Ink 101 wide,
    // centred on 200, starts at 149.5; with ink.x of 2 the origin goes to 147.5. The returned box
    // holds whole numbers, here 149.
    cairo_move_to(cr, left - ink.x, top - ink.y);
    pango_cairo_layout_path(cr, layout);
    return {static_cast<int>(left), static_cast<int>(top), ink.width, ink.height};
}

PangoRectangle textPathAt(cairo_t* cr, PangoLayout* layout, double x, double top) {
    PangoRectangle ink;
    pango_layout_get_pixel_extents(layout, &ink, nullptr);
    cairo_move_to(cr, x - ink.x, top - ink.y);
    pango_cairo_layout_path(cr, layout);
    return {static_cast<int>(x), static_cast<int>(top), ink.width, ink.height};
}

// Measures through a temporary layout and leaves the context's path alone.
double inkWidth(cairo_t* cr, const char* text, const char* font, double letterSpacing) {
    PangoLayout* layout = textLayout(cr, text, font, letterSpacing);
    PangoRectangle ink;
    pango_layout_get_pixel_extents(layout, &ink, nullptr);
    g_object_unref(layout);
    return ink.width;
}

double Scatter::next(double low, double high) {
    // Unsigned arithmetic wraps around, which keeps the sequence repeatable for a seed.
    state_ = state_ * 1664525u + 1013904223u;
    // Drops the low 8 bits, which vary least in such a generator, and divides the other 24 by
    // 2^24, so low can come out but high cannot. After seed 0, the first next(0, 10) gives about
    // 2.36.
    return low + (high - low) * ((state_ >> 8) / 16777216.0);
}
