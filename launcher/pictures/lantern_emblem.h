#pragma once

#include <cairo.h>

// The game's emblem: a lit paper lantern, `height` pixels tall (tassel
// included), centred on (centreX, centreY).
void drawLantern(cairo_t* cr, double centreX, double centreY, double height);
