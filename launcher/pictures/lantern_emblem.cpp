/*
 * Draws a lantern one unit high around the origin, then lets drawLantern place it by moving and
 * scaling the context. Parts go down from back to front: glow, hook, paper, ribs, caps, tassel.
 * Line widths are in the same unit space, so they grow with the lantern.
 */
#include "launcher/pictures/lantern_emblem.h"

#include <cmath>

#include "tools/pictures/picture_kit.h"

namespace {

constexpr Rgba kCapLight{0.93, 0.78, 0.47};
constexpr Rgba kCapDark{0.45, 0.29, 0.12};

// Centred on x = 0, with y as the top edge. Both caps overlap the paper body slightly, hiding its
// ends.
void cap(cairo_t* cr, double y, double halfWidth, double height) {
    roundedRect(cr, -halfWidth, y, 2 * halfWidth, height, height / 3);
    fillVertical(cr, y, y + height, {{0, kCapLight}, {1, kCapDark}});
}

// Drawn in a unit space centred on the paper body: the hook's top is at -0.5,
// the tassel's end at 0.5.
void drawUnitLantern(cairo_t* cr) {
    glow(cr, -0.9, -0.75, 1.8, 1.4,
         {{0, {1, 0.75, 0.35, 0.55}}, {0.45, {1, 0.55, 0.18, 0.22}}, {1, {1, 0.4, 0.1, 0}}});
    // Hook.
    cairo_set_line_width(cr, 0.03);
    cairo_arc(cr, 0, -0.44, 0.05, 0, 2 * M_PI);
    setColour(cr, kCapLight);
    cairo_stroke(cr);
    // Paper body.
    cairo_save(cr);
    // The scale applies only while the circle is added, making an ellipse; it is undone before the
    // gradient is set, which keeps the glow inside the paper round.
    cairo_scale(cr, 0.36, 0.31);
    cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
    cairo_restore(cr);
    // The bright inner circle sits up and left of centre, giving an off-centre highlight.
    cairo_pattern_t* paper = cairo_pattern_create_radial(-0.05, -0.05, 0.02, 0, 0, 0.4);
    cairo_pattern_add_color_stop_rgba(paper, 0, 1, 0.96, 0.78, 1);
    cairo_pattern_add_color_stop_rgba(paper, 0.45, 1, 0.72, 0.30, 1);
    cairo_pattern_add_color_stop_rgba(paper, 1, 0.78, 0.30, 0.08, 1);
    cairo_set_source(cr, paper);
    cairo_fill(cr);
    cairo_pattern_destroy(paper);
    // Ribs.
    cairo_set_line_width(cr, 0.018);
    for (double rib : {0.21, 0.13}) {
        cairo_move_to(cr, -rib, -0.28);
        // The control points lie 1.7 times further out than the ends, so the ribs bulge with the
        // paper: 0.21 swells to about 0.32 halfway down.
        cairo_curve_to(cr, -rib * 1.7, -0.1, -rib * 1.7, 0.1, -rib, 0.28);
        cairo_move_to(cr, rib, -0.28);
        cairo_curve_to(cr, rib * 1.7, -0.1, rib * 1.7, 0.1, rib, 0.28);
    }
    cairo_move_to(cr, 0, -0.31);
    cairo_line_to(cr, 0, 0.31);
    cairo_set_source_rgba(cr, 0.62, 0.22, 0.05, 0.55);
    cairo_stroke(cr);
    // Caps.
    cap(cr, -0.385, 0.2, 0.09);
    cap(cr, 0.295, 0.2, 0.09);
    // Tassel.
    cairo_move_to(cr, 0, 0.385);
    cairo_line_to(cr, 0, 0.42);
    cairo_set_line_width(cr, 0.03);
    setColour(cr, kCapLight);
    cairo_stroke(cr);
    cairo_move_to(cr, -0.035, 0.42);
    cairo_line_to(cr, 0.035, 0.42);
    cairo_line_to(cr, 0.05, 0.5);
    cairo_line_to(cr, -0.05, 0.5);
    cairo_close_path(cr);
    fillVertical(cr, 0.42, 0.5, {{0, {0.85, 0.32, 0.12}}, {1, {0.55, 0.14, 0.05}}});
}

}  // namespace

void drawLantern(cairo_t* cr, double centreX, double centreY, double height) {
    cairo_save(cr);
    cairo_translate(cr, centreX, centreY);
    // At height 26 the hook's line of 0.03 becomes 0.78 pixels wide.
    cairo_scale(cr, height, height);
    drawUnitLantern(cr);
    cairo_restore(cr);
}
