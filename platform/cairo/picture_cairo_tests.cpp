/*
 * Checks decoding, stretching, blending and saving of memory pictures through the platform
 * interface alone. Source pictures are encoded with cairo in memory and decoded again, so no image
 * files are needed. Expected values are premultiplied 0xAARRGGBB pixels.
 */
#include <cairo.h>
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "platform/picture.h"
#include "tests/support/temp_dir.h"

namespace {

// A PNG of one colour, alpha included, as an embedded picture would arrive.
std::string solidPng(int width, int height, double r, double g, double b, double a) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_t* cr = cairo_create(surface);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_rgba(cr, r, g, b, a);
    cairo_paint(cr);
    cairo_destroy(cr);
    std::string bytes;
    cairo_surface_write_to_png_stream(
        surface,
        [](void* out, const unsigned char* data, unsigned int length) {
            static_cast<std::string*>(out)->append(reinterpret_cast<const char*>(data), length);
            return CAIRO_STATUS_SUCCESS;
        },
        &bytes);
    cairo_surface_destroy(surface);
    return bytes;
}

std::unique_ptr<platform::Picture> decode(const std::string& png) {
    return platform::decodePng(reinterpret_cast<const uint8_t*>(png.data()), png.size());
}

TEST(MemoryPicture, StretchesPicturesOverATransparentStart) {
    auto red = decode(solidPng(1, 1, 1, 0, 0, 1));
    auto halfBlue = decode(solidPng(2, 2, 0, 0, 1, 0.5));
    ASSERT_TRUE(red && halfBlue);
    auto memory = platform::createMemoryPicture(6, 3);
    ASSERT_TRUE(memory);

    // Red covers columns 1 to 3 of rows 0 and 1, so (4, 0) stays transparent.
    memory->draw(*red, 1, 0, 3, 2);
    // Blue covers columns 3 and 4 of rows 1 and 2: (3, 1) lies over red, (4, 2) over nothing.
    memory->draw(*halfBlue, 3, 1, 2, 2);

    EXPECT_EQ(memory->pixel(0, 0), 0u);
    EXPECT_EQ(memory->pixel(1, 0), 0xFFFF0000u);
    EXPECT_EQ(memory->pixel(3, 0), 0xFFFF0000u);
    EXPECT_EQ(memory->pixel(4, 0), 0u);
    // Half blue over red, and half blue over nothing, premultiplied.
    EXPECT_EQ(memory->pixel(3, 1), 0xFF7F0080u);
    EXPECT_EQ(memory->pixel(4, 2), 0x80000080u);
    // Column 6 is just past the width of 6 and reads as 0.
    EXPECT_EQ(memory->pixel(6, 0), 0u);
}

TEST(MemoryPicture, SavedPngKeepsTheAlpha) {
    TempDir dir;
    auto memory = platform::createMemoryPicture(4, 4);
    memory->draw(*decode(solidPng(1, 1, 0, 1, 0, 0.25)), 2, 2, 2, 2);
    const std::string path = dir.file("memory.png");
    ASSERT_TRUE(memory->savePng(path));

    auto again = platform::createMemoryPicture(4, 4);
    // Same size and a transparent target, so the pixels should come back unchanged.
    again->draw(*decode(TempDir::read(path)), 0, 0, 4, 4);
    EXPECT_EQ(again->pixel(0, 0), 0u);
    EXPECT_EQ(again->pixel(3, 3), memory->pixel(3, 3));
    // An alpha of 0.25 is 63.75 of 255, stored as 64, or 0x40.
    EXPECT_EQ(again->pixel(3, 3) >> 24, 0x40u);
}

TEST(MemoryPicture, NotAPngIsRefused) {
    EXPECT_FALSE(decode("GIF89a not a png"));
    const std::string png = solidPng(2, 2, 1, 1, 1, 1);
    // The signature is intact here, but the data runs out, so the failure comes from the reader.
    EXPECT_FALSE(decode(png.substr(0, png.size() / 2)));
}

}  // namespace
