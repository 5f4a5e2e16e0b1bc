#include "launcher/skin/text_ink.h"

#include <memory>

int32_t inkRightEdge(const std::string& text, const platform::TextStyle& style) {
    // Room for every byte as a glyph of twice the size: wider than any line.
    const int width = static_cast<int>(text.size() + 1) * style.sizePixels * 2;
    const int height = style.sizePixels * 2;
    const std::unique_ptr<platform::MemoryPicture> scratch =
        platform::createMemoryPicture(width, height);
    if (!scratch) {
        return 0;
    }
    platform::drawText(*scratch, text, style, 0, 0, {0, 0, width, height});
    for (int x = width - 1; x >= 0; --x) {
        for (int y = 0; y < height; ++y) {
            if (scratch->pixel(x, y) >> 24 != 0) {
                return x + 1;
            }
        }
    }
    return 0;
}
