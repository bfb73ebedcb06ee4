// PNG files' bytes from 8-bit RGB pixels, written for speed: one cheap filter (Up) for every row and
// libdeflate's fastest level. Still lossless; only the files are somewhat larger.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

enum class PixelLayout {
    Rgb,    // three bytes a pixel: red, green, blue
    Xrgb32, // a 32-bit word a pixel, 0xffRRGGBB in the machine's byte order (a QImage's Format_RGB32)
};

// Rows of `width` pixels, `stride` bytes apart, top row first. Nothing when memory runs out.
std::optional<std::string> pngBytes(const uint8_t* pixels, PixelLayout layout, int width, int height, std::size_t stride);
