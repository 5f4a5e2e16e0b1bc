// Draws the launcher's skin pictures (resources 128 and 162 to 208) into the
// folder given as the only argument. Build the target launcher_skin_pictures
// to refresh the PNG files kept beside this source. Needs the fonts of the
// Debian packages fonts-noto-cjk (labels), fonts-arphic-gkai00mp (the 岚烬
// title) and fonts-dejavu-core.
//
// The window paints a button's new state over the old one without clearing
// first, so every button picture carries the backdrop behind it and is opaque:
// hover glows then never pile up. Pictures that only appear on a full redraw
// (which starts from the opaque backdrop) keep their transparency.
#include <cairo.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <string>

#include "launcher/pictures/backdrop.h"
#include "launcher/pictures/lantern_emblem.h"
#include "launcher/pictures/window_layout.h"
#include "tools/pictures/picture_kit.h"

namespace {

constexpr const char* kLabelFont = "Noto Sans CJK SC Bold";
// These golds repeat the values in backdrop.cpp, where they are private to that file; change both
// to keep the buttons matching the frame.
constexpr Rgba kGold{0.86, 0.68, 0.38};
constexpr Rgba kGoldLight{0.98, 0.86, 0.58};
constexpr Rgba kGoldDark{0.42, 0.29, 0.14};
constexpr Rgba kIconRest{0.80, 0.74, 0.64};
constexpr Rgba kIconLit{1.0, 0.86, 0.55};

enum class Form { kNormal, kHover };

// ---- Big buttons -----------------------------------------------------------

struct ButtonLook {
    // Body gradient at its top, middle and bottom edge.
    Rgba top, middle, bottom;
    Rgba label;
    // Read only for the hover form, where buttonBody replaces its alpha with 0.55.
    Rgba glowColour;
};

constexpr ButtonLook kAmber{{0.99, 0.80, 0.42},
                            {0.90, 0.52, 0.16},
                            {0.62, 0.25, 0.06},
                            {1.0, 0.98, 0.93},
                            {1.0, 0.62, 0.20}};
// The Lit looks are the hover partners of the looks before them: same hue, brighter body.
constexpr ButtonLook kAmberLit{
    {1.0, 0.91, 0.62}, {0.99, 0.65, 0.25}, {0.78, 0.34, 0.09}, {1.0, 1.0, 1.0}, {1.0, 0.66, 0.24}};
constexpr ButtonLook kEmber{{1.0, 0.66, 0.34},
                            {0.84, 0.29, 0.09},
                            {0.50, 0.11, 0.04},
                            {1.0, 0.97, 0.90},
                            {1.0, 0.45, 0.15}};
constexpr ButtonLook kEmberLit{
    {1.0, 0.78, 0.48}, {0.96, 0.40, 0.13}, {0.64, 0.16, 0.05}, {1.0, 1.0, 1.0}, {1.0, 0.50, 0.18}};
constexpr ButtonLook kSteel{{0.34, 0.33, 0.47},
                            {0.20, 0.19, 0.31},
                            {0.11, 0.10, 0.18},
                            {1.0, 0.88, 0.62},
                            {0.85, 0.70, 0.45}};
constexpr ButtonLook kSteelLit{{0.46, 0.45, 0.62},
                               {0.29, 0.28, 0.43},
                               {0.16, 0.15, 0.26},
                               {1.0, 0.94, 0.74},
                               {0.95, 0.78, 0.48}};

enum class Glyph { kDownload, kPause, kPlay };

// The button proper inside its 226 by 70 picture. It leaves 6 pixels at each side, 5 above and 8
// below, for the halo and the lowered shadow.
constexpr Box kBody{6, 5, 214, 57};

// Adds the symbol to the current path without painting, so the caller can join it with the label.
// x is the left edge and cy the vertical middle; the symbols stay within 19 pixels of width, which
// bigButton reserves.
void glyphPath(cairo_t* cr, Glyph glyph, double x, double cy) {
    switch (glyph) {
        case Glyph::kDownload:
            // The shaft overlaps the arrowhead by one pixel. Both outlines run clockwise, so the
            // default winding rule fills the overlap instead of cutting it out.
            cairo_rectangle(cr, x + 7, cy - 10, 5, 9);
            cairo_move_to(cr, x + 1.5, cy - 2);
            cairo_line_to(cr, x + 17.5, cy - 2);
            cairo_line_to(cr, x + 9.5, cy + 6);
            cairo_close_path(cr);
            cairo_rectangle(cr, x, cy + 8, 19, 3);
            break;
        case Glyph::kPause:
            roundedRect(cr, x + 2, cy - 10, 5.5, 20, 1.5);
            roundedRect(cr, x + 11.5, cy - 10, 5.5, 20, 1.5);
            break;
        case Glyph::kPlay:
            cairo_move_to(cr, x + 3, cy - 10.5);
            cairo_line_to(cr, x + 19, cy);
            cairo_line_to(cr, x + 3, cy + 10.5);
            cairo_close_path(cr);
            break;
    }
}

// Fills the current path as engraved lettering: a dark drop shadow under a
// light face.
void engrave(cairo_t* cr, Rgba face, double shadowAlpha) {
    // Filling the shadow consumes the path, so a copy is kept for the face.
    cairo_path_t* path = cairo_copy_path(cr);
    cairo_new_path(cr);
    cairo_save(cr);
    // The shift acts only while the copy is added. Path points are fixed once added, so restoring
    // the matrix leaves the shadow 1.5 pixels low and the face in place.
    cairo_translate(cr, 0, 1.5);
    cairo_append_path(cr, path);
    cairo_restore(cr);
    cairo_set_source_rgba(cr, 0.25, 0.07, 0.0, shadowAlpha);
    // The stroke is centred on the outline, so the shadow stands out 1.25 pixels around the
    // letters.
    cairo_set_line_width(cr, 2.5);
    cairo_stroke_preserve(cr);
    cairo_fill(cr);
    cairo_append_path(cr, path);
    cairo_path_destroy(path);
    setColour(cr, face);
    cairo_fill(cr);
}

// Builds the button from the bottom up: halo or shadow, body gradient, clipped highlights, gold
// rim, then a thin inner line. The label is drawn separately on top.
void buttonBody(cairo_t* cr, const ButtonLook& look, Form form) {
    const Box& b = kBody;
    if (form == Form::kHover) {
        Rgba halo = look.glowColour;
        halo.a = 0.55;
        softShadow(cr, b.x, b.y, b.w, b.h, 10, 6, halo);
    } else {
        softShadow(cr, b.x, b.y + 2, b.w, b.h, 10, 5, {0, 0, 0, 0.6});
    }
    roundedRect(cr, b.x, b.y, b.w, b.h, 9);
    fillVertical(cr, b.y, b.y + b.h, {{0, look.top}, {0.5, look.middle}, {1, look.bottom}});
    cairo_save(cr);
    // The fill has used up the outline, so it is built again for the clip.
    roundedRect(cr, b.x, b.y, b.w, b.h, 9);
    cairo_clip(cr);
    // This glow starts 18 pixels above the bottom edge and is 40 high, so 22 pixels would spill
    // below the body without the clip.
    glow(cr, b.x + 20, b.y + b.h - 18, b.w - 40, 40,
         {{0, {1, 0.85, 0.5, 0.30}}, {1, {1, 0.7, 0.3, 0}}});
    roundedRect(cr, b.x + 2, b.y + 2, b.w - 4, b.h * 0.46, 7);
    fillVertical(cr, b.y + 2, b.y + 2 + b.h * 0.46, {{0, {1, 1, 1, 0.30}}, {1, {1, 1, 1, 0.04}}});
    cairo_restore(cr);
    // An inset of half the 1.5 pixel stroke makes the rim's outer side meet the body's edge.
    roundedRect(cr, b.x + 0.75, b.y + 0.75, b.w - 1.5, b.h - 1.5, 8.5);
    strokeVertical(cr, b.y, b.y + b.h, 1.5,
                   {{0, {1, 0.95, 0.76}}, {0.5, kGold}, {1, {0.36, 0.20, 0.08}}});
    roundedRect(cr, b.x + 2.5, b.y + 2.5, b.w - 5, b.h - 5, 7);
    cairo_set_source_rgba(cr, 1, 1, 1, form == Form::kHover ? 0.22 : 0.12);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
}

// Small lantern-gold ornaments at both ends of the label line.
void buttonOrnaments(cairo_t* cr, const ButtonLook& look) {
    const double y = kBody.y + kBody.h / 2;
    for (double side : {-1.0, 1.0}) {
        // Mirrored about the body's middle, 14 pixels in from each end: x = 113 - 93 = 20 and 113
        // + 93 = 206.
        const double x = kBody.x + kBody.w / 2 + side * (kBody.w / 2 - 14);
        cairo_move_to(cr, x, y - 4);
        cairo_line_to(cr, x + 4, y);
        cairo_line_to(cr, x, y + 4);
        cairo_line_to(cr, x - 4, y);
        cairo_close_path(cr);
        Rgba face = look.label;
        face.a = 0.75;
        setColour(cr, face);
        cairo_fill(cr);
        // Subtracting side leads towards the label: the left tail runs from 26 to 38 and the right
        // one from 200 to 188. Each is solid at the diamond and clear at its far end.
        const double inner = x - side * 6;
        const double end = x - side * 18;
        cairo_rectangle(cr, std::fmin(inner, end), y - 0.5, 12, 1);
        Rgba clear = face;
        clear.a = 0;
        fillHorizontal(cr, inner, end, {{0, face}, {1, clear}});
    }
}

void bigButton(cairo_t* cr, const ButtonLook& look, Glyph glyph, const char* label, Form form) {
    buttonBody(cr, look, form);
    buttonOrnaments(cr, look);
    const std::string font = std::string(kLabelFont) + " 17";
    // The label is measured first so that symbol, gap and text can be centred as one group. A
    // width of 84 gives left = 6 + (214 - 19 - 11 - 84) / 2 = 56, and the text ends at 170, 50
    // short of the body's right edge at 220.
    const double labelWidth = inkWidth(cr, label, font.c_str(), 3);
    const double glyphWidth = 19;
    const double gap = 11;
    const double left = kBody.x + (kBody.w - glyphWidth - gap - labelWidth) / 2;
    const double centreY = kBody.y + kBody.h / 2;
    glyphPath(cr, glyph, left, centreY);
    // Font and spacing must match those measured above, or the group drifts off centre.
    PangoLayout* layout = textLayout(cr, label, font.c_str(), 3);
    textPathCentred(cr, layout, left + glyphWidth + gap + labelWidth / 2, centreY);
    g_object_unref(layout);
    // Symbol and label are now one path, so they share a single shadow and face. Filling either
    // earlier would leave it out of the engraving.
    engrave(cr, look.label, 0.55);
}

// ---- Title-bar buttons -------------------------------------------------------

enum class TitleIcon { kSettings, kMinimise, kClose };

// Adds a toothed outline with a round hole; the caller fills it.
void gearPath(cairo_t* cr, double cx, double cy) {
    const int teeth = 8;
    for (int i = 0; i < teeth * 4; ++i) {
        // Four points per tooth, 11.25 degrees apart. Points 1 and 2 of each four lie on the outer
        // radius and points 0 and 3 on the inner one, which makes teeth and gaps equally wide in
        // angle.
        const double angle = i * M_PI / (teeth * 2) - M_PI / (teeth * 4);
        const double r = (i % 4 == 1 || i % 4 == 2) ? 7.6 : 5.6;
        const double x = cx + r * std::cos(angle);
        const double y = cy + r * std::sin(angle);
        if (i == 0) {
            cairo_move_to(cr, x, y);
        } else {
            cairo_line_to(cr, x, y);
        }
    }
    cairo_close_path(cr);
    // Without a new sub-path, cairo would join the outline to the hole with a line.
    cairo_new_sub_path(cr);
    // Running against the outline's direction makes the winding cancel, so the middle stays empty.
    cairo_arc_negative(cr, cx, cy, 2.6, 2 * M_PI, 0);
    cairo_close_path(cr);
}

void titleButton(cairo_t* cr, TitleIcon icon, Form form) {
    // The middle of the 42 by 30 picture.
    const double cx = 21;
    const double cy = 15;
    Rgba ink = kIconRest;
    if (form == Form::kHover) {
        roundedRect(cr, 3.5, 2.5, 35, 25, 5);
        // Closing gets a solid red plate and the other two a faint warm tint, so the icon colour
        // changes to suit.
        if (icon == TitleIcon::kClose) {
            fillVerticalPreserve(cr, 2.5, 27.5, {{0, {0.82, 0.26, 0.14}}, {1, {0.58, 0.13, 0.06}}});
            ink = {1, 0.97, 0.92};
        } else {
            fillVerticalPreserve(cr, 2.5, 27.5,
                                 {{0, {1, 0.85, 0.55, 0.16}}, {1, {1, 0.7, 0.4, 0.06}}});
            ink = kIconLit;
        }
        cairo_set_source_rgba(cr, kGold.r, kGold.g, kGold.b, 0.55);
        cairo_set_line_width(cr, 1);
        cairo_stroke(cr);
    }
    // Set after the plate, whose rim uses another colour and width. The cap and width matter to
    // the two stroked icons; the gear is filled.
    setColour(cr, ink);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_width(cr, 2);
    switch (icon) {
        case TitleIcon::kSettings:
            gearPath(cr, cx, cy);
            cairo_fill(cr);
            break;
        case TitleIcon::kMinimise:
            cairo_move_to(cr, cx - 6.5, cy + 0.5);
            cairo_line_to(cr, cx + 6.5, cy + 0.5);
            cairo_stroke(cr);
            break;
        case TitleIcon::kClose:
            cairo_move_to(cr, cx - 5.5, cy - 5.5);
            cairo_line_to(cr, cx + 5.5, cy + 5.5);
            cairo_move_to(cr, cx + 5.5, cy - 5.5);
            cairo_line_to(cr, cx - 5.5, cy + 5.5);
            cairo_stroke(cr);
            break;
    }
}

// ---- Install path row --------------------------------------------------------

void pathFrame(cairo_t* cr) {
    roundedRect(cr, 0.5, 0.5, 659, 35, 6);
    fillVerticalPreserve(cr, 0, 36, {{0, {0.025, 0.022, 0.027}}, {1, {0.060, 0.052, 0.058}}});
    strokeVertical(cr, 0, 36, 1, {{0, {0.30, 0.22, 0.13}}, {1, {0.58, 0.45, 0.27}}});
    fadingLine(cr, 6, 654, 1.5, 1, {0, 0, 0, 0.6});
    cairo_rectangle(cr, 622, 8, 1, 20);
    // Clear at both ends and strongest at y = 18, the frame's middle, so the divider has no hard
    // tips.
    fillVertical(cr, 8, 28,
                 {{0, {kGold.r, kGold.g, kGold.b, 0}},
                  {0.5, {kGold.r, kGold.g, kGold.b, 0.5}},
                  {1, {kGold.r, kGold.g, kGold.b, 0}}});
}

void browseButton(cairo_t* cr, Form form) {
    if (form == Form::kHover) {
        // The glow reaches 2 pixels past the 21 by 19 picture on all sides and is cut off there.
        glow(cr, -2, -2, 25, 23, {{0, {1, 0.7, 0.3, 0.35}}, {1, {1, 0.6, 0.2, 0}}});
    }
    const Rgba ink = form == Form::kHover ? kIconLit : Rgba{0.78, 0.66, 0.46};
    roundedRect(cr, 3, 4, 7, 4, 1);
    setColour(cr, ink);
    cairo_fill(cr);
    // Covers the lower half of the tab drawn before it, leaving a folder with its tab showing.
    roundedRect(cr, 3, 6, 15, 10, 1.5);
    // Blue is reduced more than red, so the lower edge turns warmer as well as darker.
    fillVertical(cr, 6, 16, {{0, ink}, {1, {ink.r * 0.8, ink.g * 0.75, ink.b * 0.7}}});
    cairo_rectangle(cr, 3, 8.5, 15, 1);
    cairo_set_source_rgba(cr, 0.2, 0.12, 0.04, 0.45);
    cairo_fill(cr);
}

void checkBox(cairo_t* cr) {
    // Only 17 rows are drawn by the window, so the box stays above row 17.
    roundedRect(cr, 1.5, 0.5, 16, 16, 3);
    // The outline ends at 16.5 and its one-pixel rim adds half a pixel, so the box finishes
    // exactly at y = 17.
    fillVerticalPreserve(cr, 0, 17, {{0, {0.03, 0.027, 0.03}}, {1, {0.09, 0.075, 0.075}}});
    strokeVertical(cr, 0, 17, 1, {{0, {0.62, 0.48, 0.28}}, {1, {0.86, 0.70, 0.44}}});
}

void checkMark(cairo_t* cr) {
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_move_to(cr, 2, 5.8);
    cairo_line_to(cr, 5.2, 8.8);
    cairo_line_to(cr, 11.2, 2.2);
    cairo_set_source_rgba(cr, 1, 0.6, 0.2, 0.35);
    cairo_set_line_width(cr, 3.6);
    // The path is kept for a second, narrower stroke, which leaves the wide faint one showing as a
    // glow. At 3.6 wide it adds 1.8 around the tick, reaching just x = 13, the picture's right
    // edge.
    cairo_stroke_preserve(cr);
    cairo_set_line_width(cr, 2.1);
    strokeVertical(cr, 2, 9, 2.1, {{0, {1, 0.93, 0.70}}, {1, {1, 0.68, 0.25}}});
}

// ---- Progress ------------------------------------------------------------------

void progressTrack(cairo_t* cr) {
    roundedRect(cr, 0.5, 0.5, 659, 11, 5.5);
    fillVerticalPreserve(cr, 0, 12, {{0, {0.015, 0.013, 0.016}}, {1, {0.065, 0.055, 0.06}}});
    strokeVertical(cr, 0, 12, 1, {{0, {0.28, 0.20, 0.12}}, {1, {0.55, 0.42, 0.25}}});
}

// The window shows the fill's left part up to the progress, one pixel right of
// the track and one row shorter; the pill sits inside the track's rim.
void progressFill(cairo_t* cr) {
    // Drawn at full length, because progress is shown by revealing more of this one picture.
    // Shifted one pixel right by the window, it covers 2 to 657 on the 660 pixel track.
    roundedRect(cr, 1, 2, 655, 8, 4);
    fillVertical(cr, 2, 10,
                 {{0, {1.0, 0.93, 0.70}},
                  {0.3, {1.0, 0.80, 0.38}},
                  {0.65, {0.98, 0.56, 0.16}},
                  {1, {0.80, 0.32, 0.08}}});
    roundedRect(cr, 3, 3, 651, 2, 1);
    cairo_set_source_rgba(cr, 1, 1, 0.95, 0.35);
    cairo_fill(cr);
}

void arrow(cairo_t* cr) {
    cairo_rectangle(cr, 3.5, 0, 3, 5);
    cairo_move_to(cr, 0.5, 4.5);
    cairo_line_to(cr, 9.5, 4.5);
    cairo_line_to(cr, 5, 10.5);
    cairo_close_path(cr);
    fillVertical(cr, 0, 11, {{0, {1.0, 0.92, 0.66}}, {1, {1.0, 0.62, 0.20}}});
}

void arrowBase(cairo_t* cr) {
    glow(cr, 0, 0, 18, 6, {{0, {1, 0.6, 0.2, 0.35}}, {1, {1, 0.5, 0.1, 0}}});
    // The path is left open, so only the two sides and the bottom are stroked and the tray stays
    // open at the top.
    cairo_move_to(cr, 1.5, 0.5);
    cairo_line_to(cr, 1.5, 4.2);
    cairo_line_to(cr, 16.5, 4.2);
    cairo_line_to(cr, 16.5, 0.5);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    strokeVertical(cr, 0, 5, 1.6, {{0, kGoldLight}, {1, kGold}});
}

// ---- Gift and its tip ------------------------------------------------------------

void gift(cairo_t* cr, Form form) {
    // The shapes are the same in both forms; lit changes only colours and the strength of the
    // glow.
    const bool lit = form == Form::kHover;
    glow(cr, 0, 0, 30, 30, {{0, {1, 0.62, 0.22, lit ? 0.55 : 0.22}}, {1, {1, 0.5, 0.15, 0}}});
    roundedRect(cr, 7, 14, 16, 12, 1.5);
    fillVertical(cr, 14, 26,
                 {{0, lit ? Rgba{0.98, 0.40, 0.18} : Rgba{0.84, 0.30, 0.12}},
                  {1, lit ? Rgba{0.66, 0.18, 0.07} : Rgba{0.52, 0.13, 0.05}}});
    roundedRect(cr, 5, 10, 20, 5, 1.5);
    fillVertical(cr, 10, 15,
                 {{0, lit ? Rgba{1.0, 0.55, 0.26} : Rgba{0.94, 0.42, 0.17}},
                  {1, lit ? Rgba{0.84, 0.28, 0.10} : Rgba{0.70, 0.21, 0.08}}});
    // The ribbon runs from the lid's top at 10 to the box's bottom at 26, so it must come after
    // both.
    cairo_rectangle(cr, 13.5, 10, 3, 16);
    fillVertical(cr, 10, 26, {{0, kGoldLight}, {1, kGold}});
    cairo_set_line_width(cr, 1.8);
    for (double side : {-1.0, 1.0}) {
        cairo_save(cr);
        // The two loops are mirrored about x = 15, with centres at 11.4 and 18.6 and opposite
        // tilts.
        cairo_translate(cr, 15 + side * 3.6, 7.2);
        cairo_rotate(cr, side * -0.35);
        cairo_scale(cr, 3.6, 2.2);
        cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
        // The squashed scale is undone before stroking; otherwise the line would be thicker across
        // than down.
        cairo_restore(cr);
        setColour(cr, lit ? Rgba{1, 0.93, 0.68} : kGoldLight);
        cairo_stroke(cr);
    }
}

// Traces a rounded box clockwise with a pointed tail, 8 pixels long, below its bottom edge.
// cairo_arc draws a line from the current point to its own start, which supplies the straight
// sides.
void tipShape(cairo_t* cr, double x, double y, double w, double h, double r, double tailX) {
    cairo_new_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
    cairo_line_to(cr, tailX + 7, y + h);
    cairo_line_to(cr, tailX, y + h + 8);
    cairo_line_to(cr, tailX - 6, y + h);
    cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
    cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
}

void tipText(cairo_t* cr, const char* text, const char* font, double top, Rgba colour) {
    PangoLayout* layout = textLayout(cr, text, font, 0.5);
    textPathAt(cr, layout, 16, top);
    setColour(cr, colour);
    cairo_fill(cr);
    g_object_unref(layout);
}

// Points down at the gift button, whose centre is 13 pixels right of the tip.
void rewardTip(cairo_t* cr) {
    softShadow(cr, 3, 3, 292, 78, 8, 2, {0, 0, 0, 0.5});
    tipShape(cr, 1.5, 1.5, 295, 80, 8, 13);
    // Box and tail end at 1.5 + 80 + 8 = 89.5, inside the picture's height of 91.
    fillVerticalPreserve(cr, 1.5, 89,
                         {{0, {0.13, 0.10, 0.09, 0.97}}, {1, {0.07, 0.055, 0.06, 0.97}}});
    strokeVertical(cr, 0, 90, 1, {{0, kGoldLight}, {1, kGoldDark}});
    tipText(cr, "下载有礼", "Noto Sans CJK SC Bold 11", 12, {1.0, 0.82, 0.48});
    fadingLine(cr, 12, 286, 36.5, 1, {kGold.r, kGold.g, kGold.b, 0.4});
    const Rgba body{0.86, 0.81, 0.73};
    tipText(cr, "完整客户端下载完成并登录游戏后，", "Noto Sans CJK SC Bold 9", 45, body);
    tipText(cr, "即可在游戏邮件中领取下载专属奖励。", "Noto Sans CJK SC Bold 9", 63, body);
}

// ---- Window icon -----------------------------------------------------------------

void windowIcon(cairo_t* cr) {
    roundedRect(cr, 12, 12, 232, 232, 46);
    fillVertical(cr, 12, 244, {{0, {0.17, 0.15, 0.26}}, {1, {0.06, 0.055, 0.10}}});
    glow(cr, 28, 40, 200, 190, {{0, {0.7, 0.32, 0.08, 0.5}}, {1, {0.5, 0.2, 0.05, 0}}});
    // At 196 high and centred on 130, the lantern spans 32 to 228, inside the tile's 12 to 244.
    drawLantern(cr, 128, 130, 196);
    roundedRect(cr, 14, 14, 228, 228, 44);
    strokeVertical(cr, 12, 244, 5, {{0, kGoldLight}, {0.5, kGold}, {1, kGoldDark}});
}

// ---- Output ------------------------------------------------------------------------

using Draw = std::function<void(cairo_t*)>;

// A new ARGB surface starts fully transparent, so whatever draw leaves alone stays clear. The
// caller owns the returned surface; the context is released here.
cairo_surface_t* drawSurface(int width, int height, const Draw& draw) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_t* cr = cairo_create(surface);
    draw(cr);
    cairo_destroy(cr);
    return surface;
}

// Keeps finished pictures in memory by id, so that later ones can be drawn over earlier ones
// before anything is written. The set owns its surfaces and is handed around by reference, so they
// are destroyed once.
class PictureSet {
  public:
    explicit PictureSet(std::string folder) : folder_(std::move(folder)) {}
    ~PictureSet() {
        for (auto& [id, surface] : surfaces_) {
            cairo_surface_destroy(surface);
        }
    }

    void add(int id, int width, int height, const Draw& draw) {
        surfaces_[id] = drawSurface(width, height, draw);
    }

    // A button picture on top of what the window shows behind its place.
    void addOver(int id, const Box& box, std::initializer_list<std::pair<int, Box>> under,
                 const Draw& draw) {
        // The lambda's captured references are safe to use because add runs it before returning.
        add(id, static_cast<int>(box.w), static_cast<int>(box.h), [&](cairo_t* cr) {
            for (const auto& [underId, underBox] : under) {
                // Places the lower picture relative to this one. For a button at (700, 500) the
                // backdrop goes to (-700, -500), which brings the part behind the button to the
                // origin. at() throws if that picture has not been added yet.
                cairo_set_source_surface(cr, surfaces_.at(underId), underBox.x - box.x,
                                         underBox.y - box.y);
                cairo_paint(cr);
            }
            draw(cr);
        });
    }

    bool writeAll() const {
        bool all = true;
        for (const auto& [id, surface] : surfaces_) {
            const std::string path = folder_ + "/" + std::to_string(id) + ".png";
            // The folder must already exist. After a failure the loop goes on, so one run reports
            // every file that could not be written.
            if (cairo_surface_write_to_png(surface, path.c_str()) != CAIRO_STATUS_SUCCESS) {
                std::fprintf(stderr, "cannot write %s\n", path.c_str());
                all = false;
            }
        }
        return all;
    }

  private:
    std::string folder_;
    std::map<int, cairo_surface_t*> surfaces_;
};

// Gives the backdrop the window's own origin, so offsets against it are plain window positions.
constexpr Box kWindowBox{0, 0, kWindowWidth, kWindowHeight};

// Both forms use the same box and label, so the hover picture replaces the normal one without any
// shift.
void addBigButton(PictureSet& set, int normalId, int hoverId, const ButtonLook& look,
                  const ButtonLook& lit, Glyph glyph, const char* label) {
    set.addOver(normalId, kBigButtonBox, {{208, kWindowBox}},
                [&](cairo_t* cr) { bigButton(cr, look, glyph, label, Form::kNormal); });
    set.addOver(hoverId, kBigButtonBox, {{208, kWindowBox}},
                [&](cairo_t* cr) { bigButton(cr, lit, glyph, label, Form::kHover); });
}

void addTitleButton(PictureSet& set, int normalId, int hoverId, const Box& box, TitleIcon icon) {
    set.addOver(normalId, box, {{208, kWindowBox}},
                [&](cairo_t* cr) { titleButton(cr, icon, Form::kNormal); });
    set.addOver(hoverId, box, {{208, kWindowBox}},
                [&](cairo_t* cr) { titleButton(cr, icon, Form::kHover); });
}

void addAll(PictureSet& set) {
    // The backdrop comes first and the path frame second, because the pictures made with addOver
    // copy from them.
    set.add(208, kWindowWidth, kWindowHeight, drawBackdrop);
    set.add(174, 660, 36, pathFrame);
    addBigButton(set, 162, 163, kAmber, kAmberLit, Glyph::kDownload, "立即下载");
    addBigButton(set, 171, 172, kSteel, kSteelLit, Glyph::kPause, "暂停下载");
    addBigButton(set, 169, 170, kAmber, kAmberLit, Glyph::kPlay, "继续下载");
    addBigButton(set, 166, 167, kEmber, kEmberLit, Glyph::kPlay, "启动游戏");
    addTitleButton(set, 173, 182, kSettingsBox, TitleIcon::kSettings);
    addTitleButton(set, 165, 181, kMinimiseBox, TitleIcon::kMinimise);
    addTitleButton(set, 164, 180, kCloseBox, TitleIcon::kClose);
    // Listed from back to front: the frame is partly transparent, so the backdrop must lie beneath
    // it. The named list keeps its elements alive for both calls.
    const auto underBrowse = {std::pair<int, Box>{208, kWindowBox}, {174, kPathFrameBox}};
    set.addOver(175, kBrowseBox, underBrowse, [](cairo_t* cr) { browseButton(cr, Form::kNormal); });
    set.addOver(186, kBrowseBox, underBrowse, [](cairo_t* cr) { browseButton(cr, Form::kHover); });
    set.addOver(200, kGiftBox, {{208, kWindowBox}}, [](cairo_t* cr) { gift(cr, Form::kNormal); });
    set.addOver(201, kGiftBox, {{208, kWindowBox}}, [](cairo_t* cr) { gift(cr, Form::kHover); });
    set.add(188, 18, 18, checkBox);
    set.add(199, 13, 11, checkMark);
    set.add(183, 660, 12, progressTrack);
    set.add(184, 660, 12, progressFill);
    set.add(202, 10, 11, arrow);
    set.add(203, 18, 6, arrowBase);
    set.add(204, 298, 91, rewardTip);
    set.add(128, 256, 256, windowIcon);
}

}  // namespace

// Returns 2 for wrong usage and 1 if any picture could not be written. All pictures are drawn
// before the first file is touched.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_launcher_pictures FOLDER\n");
        return 2;
    }
    PictureSet set(argv[1]);
    addAll(set);
    return set.writeAll() ? 0 : 1;
}
