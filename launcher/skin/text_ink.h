#pragma once

#include <cstdint>
#include <string>

#include "platform/picture_drawing.h"

// How far right of its origin a line of text leaves ink when drawn in the
// style: the face that draws it decides, so it is found by drawing it. 0
// when it leaves none.
int32_t inkRightEdge(const std::string& text, const platform::TextStyle& style);
