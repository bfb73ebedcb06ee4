/*
 * Round-trips generated pictures through pngBytes and Qt's PNG reader: each size is built as tight
 * RGB rows, repacked into the layout under test with filler after each row, encoded, decoded and
 * compared row by row.
 */
#include "files/png_writer.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QImage>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// Pictures of several shapes, noise and flat runs, rows padded beyond their pixels, in both
// layouts: Qt's own decoder reads back every pixel, and nothing of the padding.
TEST(PngWriter, QtsDecoderReadsBackEveryPixel)
{
    struct Case {
        int width, height;
        std::size_t padding;
    } cases[] = {{1, 1, 0}, {3, 2, 5}, {389, 7, 3}, {650, 100, 0}, {800, 600, 64}};
    for (const PixelLayout layout : {PixelLayout::Rgb, PixelLayout::Xrgb32}) {
        const std::size_t pixelBytes = layout == PixelLayout::Rgb ? 3 : 4;
        for (const Case& c : cases) {
            // The expected picture as RGB rows, and the same picture in the layout under test.
            std::vector<uint8_t> expected(std::size_t(c.width) * 3 * std::size_t(c.height));
            // Seeded from the size alone, so a failing case repeats exactly and both layouts
            // encode the same picture.
            uint32_t state = uint32_t(c.width * 7919 + c.height);
            for (std::size_t k = 0; k < expected.size(); ++k) {
                state = state * 1664525u + 1013904223u;
                // k / 3 is the pixel number: every fifth pixel is a grey that steps up once per
                // hundred pixels, so pixel 500 gets 5 in all three channels.
                expected[k] = (k / 3) % 5 == 0 ? uint8_t(k / 300) : uint8_t(state >> 24); // runs and noise
            }
            // Width 3 with padding 5 gives 14 bytes for Rgb and 17 for Xrgb32, so a 32-bit pixel
            // can start unaligned and is written with memcpy.
            const std::size_t stride = std::size_t(c.width) * pixelBytes + c.padding;
            std::vector<uint8_t> pixels(stride * std::size_t(c.height), 0xee);
            for (int y = 0; y < c.height; ++y)
                for (int x = 0; x < c.width; ++x) {
                    const uint8_t* rgb = &expected[(std::size_t(y) * std::size_t(c.width) + std::size_t(x)) * 3];
                    uint8_t* out = &pixels[std::size_t(y) * stride + std::size_t(x) * pixelBytes];
                    if (layout == PixelLayout::Rgb) {
                        std::memcpy(out, rgb, 3);
                    } else {
                        const uint32_t word = 0xff000000u | uint32_t(rgb[0]) << 16 | uint32_t(rgb[1]) << 8 | rgb[2];
                        std::memcpy(out, &word, 4);
                    }
                }
            const std::optional<std::string> png = pngBytes(pixels.data(), layout, c.width, c.height, stride);
            ASSERT_TRUE(png.has_value());
            QImage image;
            ASSERT_TRUE(image.loadFromData(QByteArray::fromStdString(*png), "PNG")) << c.width << "x" << c.height;
            ASSERT_EQ(image.size(), QSize(c.width, c.height));
            // The decoder picks its own format, hence the conversion; rows are compared singly
            // because QImage pads scan lines to four bytes.
            image = image.convertToFormat(QImage::Format_RGB888);
            for (int y = 0; y < c.height; ++y)
                ASSERT_EQ(std::memcmp(image.constScanLine(y), &expected[std::size_t(y) * std::size_t(c.width) * 3], std::size_t(c.width) * 3), 0)
                    << int(layout) << " " << c.width << "x" << c.height << " row " << y;
        }
    }
}

} // namespace
