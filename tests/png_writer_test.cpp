#include "app/png_writer.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QImage>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// Pictures of several shapes, noise and flat runs, rows padded beyond their pixels: Qt's own
// decoder reads back every pixel, and nothing of the padding.
TEST(PngWriter, QtsDecoderReadsBackEveryPixel)
{
    struct Case {
        int width, height;
        std::size_t padding;
    } cases[] = {{1, 1, 0}, {3, 2, 5}, {389, 7, 3}, {650, 100, 0}, {800, 600, 64}};
    for (const Case& c : cases) {
        const std::size_t stride = std::size_t(c.width) * 3 + c.padding;
        std::vector<uint8_t> rgb(stride * std::size_t(c.height), 0xee);
        uint32_t state = uint32_t(c.width * 7919 + c.height);
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width * 3; ++x) {
                state = state * 1664525u + 1013904223u;
                rgb[std::size_t(y) * stride + std::size_t(x)] = x < c.width ? uint8_t(state >> 24) : uint8_t(y);
            }
        const std::optional<std::string> png = pngBytes(rgb.data(), c.width, c.height, stride);
        ASSERT_TRUE(png.has_value());
        QImage image;
        ASSERT_TRUE(image.loadFromData(QByteArray::fromStdString(*png), "PNG")) << c.width << "x" << c.height;
        ASSERT_EQ(image.size(), QSize(c.width, c.height));
        image = image.convertToFormat(QImage::Format_RGB888);
        for (int y = 0; y < c.height; ++y)
            ASSERT_EQ(std::memcmp(image.constScanLine(y), rgb.data() + std::size_t(y) * stride, std::size_t(c.width) * 3), 0)
                << c.width << "x" << c.height << " row " << y;
    }
}

} // namespace
