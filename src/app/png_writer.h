// PNG files' bytes from 8-bit RGB pixels, written for speed: one cheap filter for every row and
// zlib's fastest level. Still lossless; only the files are somewhat larger.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

// rows of width * 3 bytes, `stride` bytes apart, top row first. Nothing when memory runs out.
std::optional<std::string> pngBytes(const uint8_t* rgb, int width, int height, std::size_t stride);
