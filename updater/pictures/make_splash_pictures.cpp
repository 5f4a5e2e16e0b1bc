// Draws the splash window's pictures 129 to 135 into the folder given as the
// only argument. Build the target splash_pictures to refresh the PNG files
// kept beside this source; the title needs a Kai font with 岚烬
// ("AR PL KaitiM GB" from the Debian package fonts-arphic-gkai00mp).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>

#include "tools/pictures/picture_kit.h"

namespace {

// Red, green, blue and alpha, each from 0 to 1. The two pairs are the colours of barFrame's
// vertical gradients.
constexpr Rgba kRimLight{0.85, 0.72, 0.48, 1};
constexpr Rgba kRimDark{0.36, 0.26, 0.16, 1};
constexpr Rgba kTrackTop{0.07, 0.05, 0.04, 1};
constexpr Rgba kTrackBottom{0.14, 0.10, 0.08, 1};

// A bar frame: a shadowed metal rim around an opaque dark track. The track
// must be opaque where fills and heads go, since the window paints each new
// state over the last one without clearing.
void barFrame(cairo_t* cr, double x, double y, double w, double h, double inset) {
    // Half the height as radius makes the bar's ends half circles.
    const double r = h / 2;
    // The shadow reaches one pixel past the rim at each side and 1.5 below it. For the overall bar
    // that is x 0 to 360 and y 0.5 to 27.5, which just fits its 360 by 28 picture.
    roundedRect(cr, x - 1, y - 0.5, w + 2, h + 2, r + 1);
    cairo_set_source_rgba(cr, 0, 0, 0, 0.35);
    cairo_fill(cr);
    roundedRect(cr, x, y, w, h, r);
    fillVertical(cr, y, y + h, {{0, kRimLight}, {0.5, kRimDark}, {1, kRimLight}});
    // The radius shrinks by the inset too, which keeps the rim equally thick round the ends: 12.5
    // - 3 = 9.5 is again half of the inner height 19.
    roundedRect(cr, x + inset, y + inset, w - 2 * inset, h - 2 * inset, r - inset);
    fillVertical(cr, y + inset, y + h - inset, {{0, kTrackTop}, {1, kTrackBottom}});
}

void drawOverallFrame(cairo_t* cr) {
    barFrame(cr, 1, 1, 358, 25, 3);
    // A darker groove one pixel larger on each side than the full fill. The layout puts the fill
    // at x + 28, 180 and this frame at x, 170, so the fill covers 28 to 333 by 10 to 18 here,
    // inside the groove's 27 to 334 by 9 to 19.
    roundedRect(cr, 27, 9, 307, 10, 5);
    cairo_set_source_rgba(cr, 0.02, 0.015, 0.01, 1);
    cairo_fill(cr);
}

// A diamond 9 pixels wide and high; its middle at y = 9 is also the middle of the file bar, 4 + 10
// / 2.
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
    // The caps stand clear of the bar, which runs from 13 to 267: the left one ends at 11.5 and
    // the right one begins at 268.5.
    endCap(cr, 7);
    endCap(cr, 273);
}

// The colour changes only from top to bottom, so the fill looks the same at whatever width the
// splash stretches it to. drawFileFill keeps to this as well.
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

// The last stop has alpha 0, so the glow fades out and shows no edge over the fill and the track.
// The same holds for drawFileHead.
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

// Centres the text on centreX with its ink top at top; returns its ink box.
PangoRectangle placeText(cairo_t* cr, PangoLayout* layout, double centreX, double top) {
    // The ink box is measured instead of the logical one, so the font's own spacing does not shift
    // the visible letters.
    PangoRectangle ink;
    pango_layout_get_pixel_extents(layout, &ink, nullptr);
    // This only lays the letters down as the current path; the caller still has to paint them.
    return textPathAt(cr, layout, centreX - ink.width / 2.0, top);
}

void drawTitle(cairo_t* cr) {
    PangoLayout* layout = textLayout(cr, "岚烬", "AR PL KaitiM GB 66", 10);
    // 192 is the middle of the 384 pixel wide logo.
    PangoRectangle ink = placeText(cr, layout, 192, 8);
    // The lettering gets the ink's real top and bottom, so its shading follows the height the font
    // gives.
    emberLettering(cr, 8, 8 + ink.height, {14.0, 10.0, 6.0}, 0.22);
    g_object_unref(layout);
}

void drawSubtitle(cairo_t* cr) {
    PangoLayout* layout = textLayout(cr, "LANTERN OF ASH", "DejaVu Serif Bold 11", 4);
    PangoRectangle ink = placeText(cr, layout, 192, 114);
    cairo_set_source_rgba(cr, 0.95, 0.85, 0.64, 1);
    cairo_fill(cr);
    g_object_unref(layout);
    // Each rule begins 12 pixels from the text and is 60 long. With ink 160 wide, half is 92: the
    // left rule covers 40 to 100 and the right one 284 to 344.
    const double half = ink.width / 2.0 + 12;
    const double y = 114 + ink.height / 2.0;
    for (double side : {-1.0, 1.0}) {
        const double inner = 192 + side * half;
        const double outer = 192 + side * (half + 60);
        // A rectangle starts at its left edge, which is the outer end on the left side and the
        // inner end on the right.
        cairo_rectangle(cr, std::min(inner, outer), y - 0.75, 60, 1.5);
        // Running the gradient from inner to outer makes both rules fade away from the text.
        fillHorizontal(cr, inner, outer,
                       {{0, {0.95, 0.78, 0.45, 0.9}}, {1, {0.95, 0.78, 0.45, 0}}});
    }
}

void drawEmbers(cairo_t* cr) {
    // Centre x, centre y and radius of each ember.
    const double embers[][3] = {
        {58, 40, 5}, {326, 30, 4}, {300, 92, 3}, {86, 96, 3.5}, {348, 70, 2.5}};
    for (const auto& e : embers) {
        glow(cr, e[0] - e[2], e[1] - e[2], 2 * e[2], 2 * e[2],
             {{0, {1, 0.93, 0.7, 0.95}}, {0.4, {1, 0.6, 0.2, 0.5}}, {1, {1, 0.4, 0.1, 0}}});
    }
}

void drawLogo(cairo_t* cr) {
    // The backdrop comes first, since each later step paints over what is there.
    glow(cr, 2, 0, 380, 145,
         {{0, {0.45, 0.16, 0.03, 0.55}}, {0.6, {0.30, 0.09, 0.02, 0.3}}, {1, {0.2, 0.05, 0, 0}}});
    drawEmbers(cr);
    drawTitle(cr);
    drawSubtitle(cr);
}

bool writePicture(const std::string& folder, int id, int width, int height,
                  const std::function<void(cairo_t*)>& draw) {
    // A new ARGB32 surface starts fully transparent, so what draw leaves untouched stays
    // see-through in the PNG.
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_t* cr = cairo_create(surface);
    draw(cr);
    cairo_destroy(cr);
    const std::string path = folder + "/" + std::to_string(id) + ".png";
    // Cairo hands back an error surface when it cannot create one, and writing that fails too, so
    // this one test also catches a failed creation.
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
    // Numbers and sizes must agree with SplashPictureId and splashPictureSize, which the layout is
    // computed from. The chain stops at the first picture that cannot be written; those before it
    // stay in the folder.
    const bool all = writePicture(folder, 129, 360, 28, drawOverallFrame) &&
                     writePicture(folder, 130, 305, 8, drawOverallFill) &&
                     writePicture(folder, 131, 225, 4, drawFileFill) &&
                     writePicture(folder, 132, 43, 15, drawOverallHead) &&
                     writePicture(folder, 133, 12, 4, drawFileHead) &&
                     writePicture(folder, 134, 280, 15, drawFileFrame) &&
                     writePicture(folder, 135, 384, 145, drawLogo);
    return all ? 0 : 1;
}
