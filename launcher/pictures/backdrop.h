#pragma once

#include <cairo.h>

// The main window's background: scenery, logo, page frame, footer and age
// badge, drawn at window size with transparent rounded corners.
void drawBackdrop(cairo_t* cr);
