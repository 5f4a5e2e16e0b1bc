/*
 * Paints the window background as layers on one cairo context, from the back forward: sky and
 * stars, mist and hills, ground and embers, a darkening towards the edges, then lettering, page
 * frame, footer, badge and border. drawBackdrop runs the helpers in that order, and a later layer
 * covers or tints what lies beneath it, so moving a call changes the picture. The sky glow, the
 * lit hill crests and most embers take their place from one shared light position. Scattered
 * shapes use fixed seeds and the hills use hashed noise, so constants in the code decide the
 * layout.
 */
#include "launcher/pictures/backdrop.h"

#include <cmath>

#include "launcher/pictures/lantern_emblem.h"
#include "launcher/pictures/window_layout.h"
#include "tools/pictures/picture_kit.h"

namespace {

constexpr Rgba kGold{0.86, 0.68, 0.38};
constexpr Rgba kGoldLight{0.98, 0.86, 0.58};
constexpr Rgba kGoldDark{0.42, 0.29, 0.14};
constexpr Rgba kCharcoal{0.050, 0.045, 0.052};
constexpr double kLogoCentreX = 190;

// The lantern light that the scenery is lit by, behind the logo.
constexpr double kLightX = 190;
// Moving the light shifts the sky glow, the crest lighting and the embers together. The logo stays
// put, because kLogoCentreX is a separate constant that happens to hold the same 190.
constexpr double kLightY = 215;

void sky(cairo_t* cr) {
    cairo_rectangle(cr, 0, 0, kWindowWidth, kWindowHeight);
    // The gradient stops at 420 because ground() later paints over everything from 440 down.
    fillVertical(cr, 0, 420,
                 {{0, {0.055, 0.060, 0.105}},
                  {0.45, {0.090, 0.080, 0.135}},
                  {0.78, {0.170, 0.105, 0.110}},
                  {1, {0.260, 0.130, 0.075}}});
    // The box is centred on the light: 330 is half of 660 and 230 is half of 460, so a size and
    // its offset must change together.
    glow(cr, kLightX - 330, kLightY - 230, 660, 460,
         {{0, {0.55, 0.26, 0.08, 0.55}},
          {0.5, {0.35, 0.14, 0.05, 0.25}},
          {1, {0.2, 0.06, 0.02, 0}}});
    // Haze where the far hills meet the sky.
    cairo_rectangle(cr, 0, 250, kWindowWidth, 140);
    // Alpha is 0 at both ends and peaks at 0.7 of the span, y = 250 + 0.7 * 140 = 348, so the
    // rectangle shows no edge.
    fillVertical(
        cr, 250, 390,
        {{0, {0.9, 0.45, 0.15, 0}}, {0.7, {0.9, 0.42, 0.14, 0.16}}, {1, {0.9, 0.4, 0.12, 0}}});
}

// Drifting ash clouds: wide, faint bands across the sky and the valleys.
void mist(cairo_t* cr, double top, double bottom, int count, Rgba colour, unsigned seed) {
    // Values are drawn in separate statements because C++ leaves the evaluation order of function
    // arguments open; nesting them in the glow call could swap them between compilers.
    Scatter scatter(seed);
    for (int i = 0; i < count; ++i) {
        const double w = scatter.next(260, 520);
        const double h = scatter.next(18, 46);
        // x is the band's left edge. With w at least 260, a band starting at -100 still reaches
        // 160 pixels into the window, and one at the far right keeps 150 pixels inside.
        const double x = scatter.next(-100, kWindowWidth - 150);
        const double y = scatter.next(top, bottom);
        // Fading to the same colour at zero alpha keeps the hue constant out to the rim.
        Rgba clear = colour;
        clear.a = 0;
        glow(cr, x, y, w, h, {{0, colour}, {1, clear}});
    }
}

void stars(cairo_t* cr) {
    Scatter scatter(7);
    for (int i = 0; i < 140; ++i) {
        const double x = scatter.next(10, kWindowWidth - 10);
        const double y = scatter.next(8, 300);
        const double size = scatter.next(0.4, 1.3);
        // Stars dim towards the horizon: the factor is about 0.98 at y = 8 and 0.17 at y = 300.
        // The divisor 360 lies beyond the lowest star, so the factor stays positive.
        const double alpha = scatter.next(0.15, 0.6) * (1 - y / 360);
        cairo_arc(cr, x, y, size, 0, 2 * M_PI);
        cairo_set_source_rgba(cr, 0.85, 0.82, 0.92, alpha);
        cairo_fill(cr);
    }
}

// Smooth 1-D value noise in [0, 1], the same for every run.
double valueNoise(double x, unsigned seed) {
    // Hashes a lattice index to a fixed value in [0, 1]. Unsigned arithmetic wraps by definition,
    // so large products and negative indices are well defined; the low 16 bits divided by 65535
    // include both 0 and 1.
    const auto lattice = [seed](long i) {
        unsigned h = static_cast<unsigned>(i) * 374761393u + seed * 668265263u;
        h = (h ^ (h >> 13)) * 1274126177u;
        return ((h ^ (h >> 16)) & 0xFFFF) / 65535.0;
    };
    // floor, unlike a cast, rounds negative x downwards too, so t stays within [0, 1).
    const double cell = std::floor(x);
    const double t = x - cell;
    // The curve is flat at both ends of a cell, so neighbouring cells join without a kink: t =
    // 0.25 gives 0.156, t = 0.5 gives 0.5.
    const double smooth = t * t * (3 - 2 * t);
    const long i = static_cast<long>(cell);
    return lattice(i) + (lattice(i + 1) - lattice(i)) * smooth;
}

// One layer of hills. Crests lie between y = base - height and y = base; period is the width in
// pixels of one noise cell in the broadest octave, and rimAlpha is the crest light's strength at
// zero distance.
struct Ridge {
    double base;
    double height;
    double period;
    unsigned seed;
    Rgba top;
    Rgba bottom;
    double rimAlpha;
};

// Broad peaks from the first octave, crags from the finer ones.
double ridgeY(const Ridge& ridge, double x) {
    double sum = 0;
    double amplitude = 1;
    double total = 0;
    double frequency = 1 / ridge.period;
    for (int octave = 0; octave < 6; ++octave) {
        // Adding the octave gives each its own lattice. The seeds in scenery() are more than 5
        // apart, so no two ridges share one.
        const double n = valueNoise(x * frequency, ridge.seed + octave);
        // The finer octaves are folded about 0.5, which turns smooth noise into sharp creases: n =
        // 0.4 gives 0.8, n = 0.5 gives 1 and n = 1 gives 0.
        sum += amplitude * (octave == 0 ? n : 1 - std::fabs(2 * n - 1));
        total += amplitude;
        amplitude *= 0.45;
        frequency *= 2.3;
    }
    // Dividing by the summed amplitudes brings the result back to [0, 1], so the ridge cannot
    // leave its band whatever the octave count. The first octave carries about 55% of the weight.
    return ridge.base - ridge.height * sum / total;
}

// Fills the area from the ridge line to the window's bottom edge, then draws the lit crest over
// it. A nearer ridge drawn afterwards hides this one's foot.
void hills(cairo_t* cr, const Ridge& ridge) {
    cairo_move_to(cr, 0, kWindowHeight);
    for (double x = 0; x <= kWindowWidth; x += 1) {
        cairo_line_to(cr, x, ridgeY(ridge, x));
    }
    cairo_line_to(cr, kWindowWidth, kWindowHeight);
    cairo_close_path(cr);
    fillVertical(cr, ridge.base - ridge.height, ridge.base + 30,
                 {{0, ridge.top}, {1, ridge.bottom}});
    // The lantern light catches the crests nearest to it.
    for (double x = 0; x < kWindowWidth; x += 1) {
        // Light falls off with the crest point's straight distance from the light, by a factor e
        // per 220 pixels: a rimAlpha of 0.55 is about 0.20 at that distance. Alpha differs per
        // column, hence one short stroke for each.
        const double distance = std::hypot(x - kLightX, ridgeY(ridge, x) - kLightY);
        const double alpha = ridge.rimAlpha * std::exp(-distance / 220);
        // Half a pixel down puts the one-pixel stroke just inside the hill on level stretches.
        cairo_move_to(cr, x, ridgeY(ridge, x) + 0.5);
        cairo_line_to(cr, x + 1, ridgeY(ridge, x + 1) + 0.5);
        cairo_set_source_rgba(cr, 1, 0.62, 0.25, alpha);
        cairo_set_line_width(cr, 1);
        cairo_stroke(cr);
    }
}

// Far to near, and the order matters because each ridge covers the previous one. Nearer ridges sit
// lower, are flatter and darker and have shorter periods; their highest possible crests are at
// 242, 303 and 350.
void scenery(cairo_t* cr) {
    hills(cr, {352, 110, 260, 11, {0.19, 0.15, 0.23}, {0.12, 0.095, 0.14}, 0.35});
    hills(cr, {388, 85, 190, 37, {0.12, 0.095, 0.13}, {0.075, 0.062, 0.085}, 0.45});
    hills(cr, {412, 62, 140, 71, {0.075, 0.062, 0.078}, {0.052, 0.046, 0.055}, 0.55});
}

void ground(cairo_t* cr) {
    cairo_rectangle(cr, 0, 385, kWindowWidth, kWindowHeight - 385);
    Rgba clear = kCharcoal;
    clear.a = 0;
    // Charcoal fades in from 385 to 440, so the hills sink into the ground without a line; the
    // next rectangle carries on from 440 in the same colour.
    fillVertical(cr, 385, 440, {{0, clear}, {1, kCharcoal}});
    cairo_rectangle(cr, 0, 440, kWindowWidth, kWindowHeight - 440);
    fillVertical(cr, 440, kWindowHeight,
                 {{0, kCharcoal}, {0.55, {0.042, 0.038, 0.044}}, {1, {0.030, 0.027, 0.032}}});
    // Warm light pooling under the big button.
    glow(cr, kBigButtonBox.x - 60, kBigButtonBox.y - 40, kBigButtonBox.w + 120,
         kBigButtonBox.h + 80,
         {{0, {0.95, 0.5, 0.15, 0.16}}, {0.6, {0.8, 0.35, 0.1, 0.06}}, {1, {0.6, 0.25, 0.05, 0}}});
    fadingLine(cr, 28, kWindowWidth - 28, 404.5, 1, {kGold.r, kGold.g, kGold.b, 0.28});
}

void embers(cairo_t* cr) {
    Scatter scatter(23);
    for (int i = 0; i < 46; ++i) {
        // Most embers drift up from the lantern light, a few anywhere.
        const bool nearLight = i < 30;
        const double x = nearLight ? kLightX + scatter.next(-160, 160) : scatter.next(20, 960);
        const double y = nearLight ? kLightY + scatter.next(-110, 150) : scatter.next(100, 400);
        // r is a third of the glow's reach: r = 2 gives a box 12 pixels wide around (x, y). Embers
        // near the light may grow larger than the others.
        const double r = scatter.next(0.8, nearLight ? 3.2 : 2.0);
        const double alpha = scatter.next(0.35, 0.95);
        glow(cr, x - 3 * r, y - 3 * r, 6 * r, 6 * r,
             {{0, {1, 0.92, 0.65, alpha}},
              {0.3, {1, 0.62, 0.22, alpha * 0.55}},
              {1, {1, 0.4, 0.1, 0}}});
    }
}

void header(cairo_t* cr) {
    drawLantern(cr, 44, 75, 26);
    PangoLayout* layout = textLayout(cr, "完整客户端下载器", "Noto Sans CJK SC Bold 10", 1.5);
    textPathAt(cr, layout, 60, 69);
    cairo_set_source_rgba(cr, 0.80, 0.74, 0.64, 0.95);
    cairo_fill(cr);
    g_object_unref(layout);
}

void logoTitle(cairo_t* cr) {
    glow(cr, kLogoCentreX - 170, 95, 340, 210,
         {{0, {0.55, 0.20, 0.04, 0.55}}, {0.6, {0.35, 0.11, 0.02, 0.28}}, {1, {0.2, 0.05, 0, 0}}});
    PangoLayout* layout = textLayout(cr, "岚烬", "AR PL KaitiM GB 76", 12);
    // The lettering's gradient runs over the measured ink, not the font's line height, so its
    // colours span the visible strokes.
    const PangoRectangle ink = textPathCentred(cr, layout, kLogoCentreX, 185);
    emberLettering(cr, ink.y, ink.y + ink.height, {16.0, 11.0, 7.0}, 0.25);
    g_object_unref(layout);
}

void logoSubtitle(cairo_t* cr) {
    PangoLayout* layout = textLayout(cr, "LANTERN OF ASH", "DejaVu Serif Bold 11", 4);
    const PangoRectangle ink = textPathCentred(cr, layout, kLogoCentreX, 262);
    cairo_set_source_rgba(cr, 0.95, 0.85, 0.64, 1);
    cairo_fill(cr);
    g_object_unref(layout);
    // The side rules start 12 pixels beyond the measured text. An ink width of 140 gives half =
    // 82, so the right rule runs from 272 to 308 and the left from 108 to 72.
    const double half = ink.width / 2.0 + 12;
    for (double side : {-1.0, 1.0}) {
        const double inner = kLogoCentreX + side * half;
        const double outer = kLogoCentreX + side * (half + 36);
        // On the left, outer is the smaller x, and the rectangle needs its left edge. The gradient
        // below still runs from inner to outer, so both rules fade away from the text.
        cairo_rectangle(cr, std::fmin(inner, outer), 261.25, 36, 1.5);
        fillHorizontal(cr, inner, outer,
                       {{0, {0.95, 0.78, 0.45, 0.9}}, {1, {0.95, 0.78, 0.45, 0}}});
    }
    PangoLayout* motto = textLayout(cr, "灯火不灭 · 余烬长明", "AR PL KaitiM GB 13", 3);
    textPathCentred(cr, motto, kLogoCentreX, 292);
    cairo_set_source_rgba(cr, 0.90, 0.80, 0.66, 0.75);
    cairo_fill(cr);
    g_object_unref(motto);
}

void diamond(cairo_t* cr, double x, double y, double r) {
    cairo_move_to(cr, x, y - r);
    cairo_line_to(cr, x + r, y);
    cairo_line_to(cr, x, y + r);
    cairo_line_to(cr, x - r, y);
    cairo_close_path(cr);
    fillVertical(cr, y - r, y + r, {{0, kGoldLight}, {1, kGoldDark}});
}

// The frame around the web page; its inside is what shows until the page has
// loaded, and behind a page that leaves its background clear, so it is a
// calm dark panel with nothing drawn on it.
void pageFrame(cairo_t* cr) {
    const Box& p = kPageBox;
    // Starting 2 pixels lower than the frame at the same size lets the shadow show beneath it.
    softShadow(cr, p.x - 6, p.y - 4, p.w + 12, p.h + 12, 8, 8, {0, 0, 0, 0.55});
    roundedRect(cr, p.x - 6, p.y - 6, p.w + 12, p.h + 12, 7);
    fillVertical(cr, p.y - 6, p.y + p.h + 6, {{0, {0.10, 0.085, 0.09}}, {1, {0.06, 0.05, 0.055}}});
    roundedRect(cr, p.x - 5.5, p.y - 5.5, p.w + 11, p.h + 11, 6.5);
    strokeVertical(cr, p.y - 6, p.y + p.h + 6, 1, {{0, kGoldLight}, {0.5, kGold}, {1, kGoldDark}});
    cairo_rectangle(cr, p.x - 1, p.y - 1, p.w + 2, p.h + 2);
    cairo_set_source_rgba(cr, 0.55, 0.40, 0.20, 0.55);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    cairo_rectangle(cr, p.x, p.y, p.w, p.h);
    fillVertical(cr, p.y, p.y + p.h, {{0, {0.075, 0.07, 0.10}}, {1, {0.045, 0.04, 0.055}}});
    // A translucent dark veil evens out the panel's gradient. The picture tests demand that every
    // colour channel here stays below 0x20.
    cairo_rectangle(cr, p.x, p.y, p.w, p.h);
    cairo_set_source_rgba(cr, 0.045, 0.04, 0.055, 0.6);
    cairo_fill(cr);
    // The ornaments reach 4 pixels from centres 6 pixels outside the page, so they end 2 pixels
    // short of it.
    for (double x : {p.x - 6, p.x + p.w + 6}) {
        diamond(cr, x, p.y + p.h / 2, 4);
    }
    diamond(cr, p.x + p.w / 2, p.y - 6, 4);
    diamond(cr, p.x + p.w / 2, p.y + p.h + 6, 4);
}

void footerLine(cairo_t* cr, const char* text, double top, Rgba colour) {
    PangoLayout* layout = textLayout(cr, text, "Noto Sans CJK SC Bold 9", 1);
    textPathAt(cr, layout, 43, top);
    setColour(cr, colour);
    cairo_fill(cr);
    g_object_unref(layout);
}

void footer(cairo_t* cr) {
    fadingLine(cr, 28, kWindowWidth - 28, 544.5, 1, {kGold.r, kGold.g, kGold.b, 0.35});
    footerLine(cr, "健康游戏忠告", 558, {0.72, 0.62, 0.46});
    const Rgba grey{0.55, 0.51, 0.47};
    footerLine(cr, "抵制不良游戏，拒绝盗版游戏。注意自我保护，谨防受骗上当。", 577, grey);
    footerLine(cr, "适度游戏益脑，沉迷游戏伤身。合理安排时间，享受健康生活。", 595, grey);
}

void ageBadge(cairo_t* cr) {
    const Box& b = kAgeBadgeBox;
    roundedRect(cr, b.x + 1.5, b.y + 0.5, b.w - 3, 35, 5);
    // The path is kept so that the rim can be stroked along the same outline.
    fillVerticalPreserve(cr, b.y, b.y + 36, {{0, {0.22, 0.16, 0.10}}, {1, {0.11, 0.08, 0.06}}});
    strokeVertical(cr, b.y, b.y + 36, 1, {{0, kGoldLight}, {1, kGoldDark}});
    PangoLayout* age = textLayout(cr, "12+", "DejaVu Sans Bold 10.5", 0);
    textPathCentred(cr, age, b.x + b.w / 2, b.y + 18.5);
    fillVertical(cr, b.y + 10, b.y + 28, {{0, {1.0, 0.93, 0.72}}, {1, {0.95, 0.68, 0.30}}});
    g_object_unref(age);
    PangoLayout* label = textLayout(cr, "适龄提示", "Noto Sans CJK SC Bold 7", 0);
    textPathCentred(cr, label, b.x + b.w / 2, b.y + 44);
    cairo_set_source_rgba(cr, 0.80, 0.72, 0.58, 1);
    cairo_fill(cr);
    g_object_unref(label);
}

void border(cairo_t* cr) {
    // Half a pixel in, the one-pixel stroke fills the outermost pixels instead of losing half its
    // width to the clip. The inner line's radius shrinks by its extra inset of 4, keeping the gap
    // even round the corners.
    roundedRect(cr, 0.5, 0.5, kWindowWidth - 1, kWindowHeight - 1, kWindowRadius);
    cairo_set_source_rgba(cr, kGoldDark.r, kGoldDark.g, kGoldDark.b, 0.9);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    roundedRect(cr, 4.5, 4.5, kWindowWidth - 9, kWindowHeight - 9, kWindowRadius - 4);
    cairo_set_source_rgba(cr, kGold.r, kGold.g, kGold.b, 0.22);
    cairo_stroke(cr);
    // Corner brackets on the inner line.
    const double arm = 26;
    // Each row holds a corner point, then the x and y directions that lead inwards from it, so one
    // drawing routine serves all four.
    const double corners[][4] = {{4.5, 4.5, 1, 1},
                                 {kWindowWidth - 4.5, 4.5, -1, 1},
                                 {4.5, kWindowHeight - 4.5, 1, -1},
                                 {kWindowWidth - 4.5, kWindowHeight - 4.5, -1, -1}};
    for (const auto& c : corners) {
        cairo_move_to(cr, c[0] + c[2] * arm, c[1]);
        cairo_line_to(cr, c[0] + c[2] * 8, c[1]);
        cairo_curve_to(cr, c[0] + c[2] * 3, c[1], c[0], c[1] + c[3] * 3, c[0], c[1] + c[3] * 8);
        cairo_line_to(cr, c[0], c[1] + c[3] * arm);
        cairo_set_source_rgba(cr, kGoldLight.r, kGoldLight.g, kGoldLight.b, 0.75);
        cairo_set_line_width(cr, 1.5);
        cairo_stroke(cr);
        diamond(cr, c[0] + c[2] * (arm + 5), c[1], 2.5);
        diamond(cr, c[0], c[1] + c[3] * (arm + 5), 2.5);
    }
}

void vignette(cairo_t* cr) {
    // Clear within 250 pixels of the centre. The outer radius of 620 lies beyond the corners of a
    // 982 by 633 window, about 584 away, so the full 0.45 is not reached.
    cairo_pattern_t* pattern = cairo_pattern_create_radial(
        kWindowWidth / 2, kWindowHeight / 2, 250, kWindowWidth / 2, kWindowHeight / 2, 620);
    cairo_pattern_add_color_stop_rgba(pattern, 0, 0, 0, 0, 0);
    cairo_pattern_add_color_stop_rgba(pattern, 1, 0, 0, 0, 0.45);
    cairo_set_source(cr, pattern);
    cairo_paint(cr);
    cairo_pattern_destroy(pattern);
}

}  // namespace

void drawBackdrop(cairo_t* cr) {
    cairo_save(cr);
    roundedRect(cr, 0, 0, kWindowWidth, kWindowHeight, kWindowRadius);
    // Everything outside the rounded outline stays untouched, which leaves transparent corners on
    // a clear surface. The save and restore pair keeps the clip from the caller.
    cairo_clip(cr);
    sky(cr);
    stars(cr);
    mist(cr, 20, 230, 9, {0.55, 0.50, 0.72, 0.07}, 5);
    scenery(cr);
    mist(cr, 300, 390, 8, {0.75, 0.50, 0.40, 0.08}, 9);
    ground(cr);
    embers(cr);
    // The darkening comes before the lettering and frame so that it dims only the scenery.
    vignette(cr);
    header(cr);
    logoTitle(cr);
    logoSubtitle(cr);
    pageFrame(cr);
    footer(cr);
    ageBadge(cr);
    border(cr);
    cairo_restore(cr);
}
