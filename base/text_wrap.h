#pragma once

#include <cstddef>
#include <string>

// Text as lines of at most width terminal columns (displayColumns), each
// starting with indent and ending with '\n'. Lines break at spaces and
// newlines, a run of them being one break, and between two wide characters,
// which need no space between them; a word wider than a line keeps a line of
// its own. Empty for text without a word.
std::string wrapText(const std::string& text, const std::string& indent, size_t width);
