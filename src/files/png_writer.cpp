#include "files/png_writer.h"

#include <libdeflate.h>

#include <cstring>
#include <memory>
#include <new>

namespace {

constexpr char kSignature[] = "\x89PNG\r\n\x1a\n";
constexpr uint8_t kFilterUp = 2;
constexpr int kFastestLevel = 1;

struct CompressorDeleter {
    void operator()(libdeflate_compressor* compressor) const { libdeflate_free_compressor(compressor); }
};

void putBigEndian32(char* out, uint32_t value)
{
    const char bytes[4] = {char(value >> 24), char(value >> 16), char(value >> 8), char(value)};
    std::memcpy(out, bytes, 4);
}

void appendBigEndian32(std::string& out, uint32_t value)
{
    out.append(4, '\0');
    putBigEndian32(out.data() + out.size() - 4, value);
}

// Completes a chunk whose length field starts at `start` and whose type and data follow it: its
// length, and the CRC of type and data after them.
void finishChunk(std::string& out, std::size_t start)
{
    const std::size_t dataSize = out.size() - start - 8;
    putBigEndian32(out.data() + start, uint32_t(dataSize));
    appendBigEndian32(out, libdeflate_crc32(0, out.data() + start + 4, dataSize + 4));
}

void beginChunk(std::string& out, const char* type)
{
    out.append(4, '\0');
    out.append(type, 4);
}

// out = row - above, byte by byte (mod 256), 16 bytes at a time where there are 16.
void subtractRow(uint8_t* out, const uint8_t* row, const uint8_t* above, std::size_t size)
{
    typedef uint8_t Bytes16 __attribute__((vector_size(16), aligned(1)));
    std::size_t i = 0;
    for (; i + 16 <= size; i += 16)
        *reinterpret_cast<Bytes16*>(out + i) = *reinterpret_cast<const Bytes16*>(row + i) - *reinterpret_cast<const Bytes16*>(above + i);
    for (; i < size; ++i)
        out[i] = uint8_t(row[i] - above[i]);
}

void xrgbToRgb(uint8_t* rgb, const uint8_t* xrgb, int width)
{
    for (int x = 0; x < width; ++x) {
        uint32_t pixel;
        std::memcpy(&pixel, xrgb + 4 * std::size_t(x), 4);
        rgb[3 * x] = uint8_t(pixel >> 16);
        rgb[3 * x + 1] = uint8_t(pixel >> 8);
        rgb[3 * x + 2] = uint8_t(pixel);
    }
}

// Every row as the Up filter makes it: its filter type, then each byte minus the byte above it
// (the row above the first is zeros).
void filterRows(uint8_t* out, const uint8_t* pixels, PixelLayout layout, int width, int height, std::size_t stride)
{
    const std::size_t rowBytes = std::size_t(width) * 3;
    // Rows in another layout are made RGB first, the row above kept beside the current one.
    std::unique_ptr<uint8_t[]> converted(layout == PixelLayout::Rgb ? nullptr : new uint8_t[2 * rowBytes]);
    const uint8_t* above = nullptr;
    for (int y = 0; y < height; ++y) {
        const uint8_t* row = pixels + std::size_t(y) * stride;
        if (converted) {
            uint8_t* slot = converted.get() + (y % 2) * rowBytes;
            xrgbToRgb(slot, row, width);
            row = slot;
        }
        *out++ = kFilterUp;
        if (above)
            subtractRow(out, row, above, rowBytes);
        else
            std::memcpy(out, row, rowBytes);
        above = row;
        out += rowBytes;
    }
}

} // namespace

std::optional<std::string> pngBytes(const uint8_t* pixels, PixelLayout layout, int width, int height, std::size_t stride)
{
    try {
        const std::unique_ptr<libdeflate_compressor, CompressorDeleter> compressor(libdeflate_alloc_compressor(kFastestLevel));
        if (!compressor)
            return std::nullopt;
        const std::size_t filteredSize = (std::size_t(width) * 3 + 1) * std::size_t(height);
        const std::unique_ptr<uint8_t[]> filtered(new uint8_t[filteredSize]);
        filterRows(filtered.get(), pixels, layout, width, height, stride);

        const std::size_t bound = libdeflate_zlib_compress_bound(compressor.get(), filteredSize);
        std::string png;
        png.reserve(8 + 25 + 12 + bound + 12);
        png.append(kSignature, 8);

        beginChunk(png, "IHDR");
        appendBigEndian32(png, uint32_t(width));
        appendBigEndian32(png, uint32_t(height));
        // 8 bits a sample, RGB, deflate, adaptive filtering, no interlacing
        png.append({char(8), char(2), char(0), char(0), char(0)});
        finishChunk(png, 8);

        const std::size_t idat = png.size();
        beginChunk(png, "IDAT");
        const std::size_t dataAt = png.size();
        png.resize(dataAt + bound);
        const std::size_t compressed = libdeflate_zlib_compress(compressor.get(), filtered.get(), filteredSize, png.data() + dataAt, bound);
        if (compressed == 0) // cannot happen within the bound; treated as the writer giving up
            return std::nullopt;
        png.resize(dataAt + compressed);
        finishChunk(png, idat);

        const std::size_t iend = png.size();
        beginChunk(png, "IEND");
        finishChunk(png, iend);
        png.shrink_to_fit(); // room was made for the bound, about the picture's size; files are far smaller
        return png;
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
}
