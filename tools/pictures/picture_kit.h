#pragma once

// Drawing helpers shared by the programs that draw the launcher's and the
// updater's pictures (cairo + pango).
#include <cairo.h>
#include <pango/pangocairo.h>

#include <initializer_list>
#include <utility>

struct Rgba {
    double r, g, b, a = 1;
};

using Stops = std::initializer_list<std::pair<double, Rgba>>;

void setColour(cairo_t* cr, Rgba c);
void roundedRect(cairo_t* cr, double x, double y, double w, double h, double r);

// Fills the current path with a vertical or horizontal gradient.
void fillVertical(cairo_t* cr, double top, double bottom, Stops stops);
void fillHorizontal(cairo_t* cr, double left, double right, Stops stops);
// Same, keeping the path for a stroke.
void fillVerticalPreserve(cairo_t* cr, double top, double bottom, Stops stops);
void strokeVertical(cairo_t* cr, double top, double bottom, double width, Stops stops);

// A soft glow filling the ellipse inside the rectangle.
void glow(cairo_t* cr, double x, double y, double w, double h, Stops stops);

// A blurred shadow under a rounded rectangle, spreading `spread` pixels.
void softShadow(cairo_t* cr, double x, double y, double w, double h, double r, double spread,
                Rgba colour);

// A horizontal hairline that fades out towards both ends.
void fadingLine(cairo_t* cr, double left, double right, double y, double width, Rgba colour);

// Paints the text outline on the path as glowing lettering: a dark halo
// stroked once a width (widest first, each at haloAlpha), a brown outline,
// and the ember gradient from top to bottom inside.
void emberLettering(cairo_t* cr, double top, double bottom,
                    std::initializer_list<double> haloWidths, double haloAlpha);

// Text laid out in one line; free with g_object_unref.
PangoLayout* textLayout(cairo_t* cr, const char* text, const char* font, double letterSpacing);
// Adds the text's outline to the path, its ink centred on (centreX, centreY);
// returns the ink box in the path's coordinates.
PangoRectangle textPathCentred(cairo_t* cr, PangoLayout* layout, double centreX, double centreY);
// Adds the text's outline with its ink's left edge at x and ink top at top.
PangoRectangle textPathAt(cairo_t* cr, PangoLayout* layout, double x, double top);
// Ink width of the text in pixels.
double inkWidth(cairo_t* cr, const char* text, const char* font, double letterSpacing);

// Deterministic pseudo-random numbers, so every run draws the same pictures.
class Scatter {
  public:
    explicit Scatter(unsigned seed) : state_(seed) {}
    double next(double low, double high);

  private:
    unsigned state_;
};
