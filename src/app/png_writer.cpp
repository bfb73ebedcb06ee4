#include "app/png_writer.h"

#include <png.h>

#include <csetjmp>
#include <new>

namespace {

// libpng reports failures by a long jump back to pngBytes; no C++ object with a destructor lives
// between the two, so nothing is skipped. Its warnings concern nothing this writer can act on.
void appendBytes(png_structp png, png_bytep data, png_size_t length)
{
    auto* out = static_cast<std::string*>(png_get_io_ptr(png));
    bool full = false;
    try {
        out->append(reinterpret_cast<const char*>(data), length);
    } catch (const std::bad_alloc&) {
        full = true; // the jump is taken outside the handler, so the exception is ended first
    }
    if (full)
        png_error(png, "out of memory");
}

void flushNothing(png_structp) {}

void ignoreWarning(png_structp, png_const_charp) {}

void failWithoutPrinting(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
}

// Returns false when libpng gave up. The bytes live in the caller, so the jump leaves them in a
// defined state.
bool encode(std::string& bytes, const uint8_t* rgb, int width, int height, std::size_t stride)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, failWithoutPrinting, ignoreWarning);
    if (!png)
        return false;
    png_infop info = png_create_info_struct(png);
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &bytes, appendBytes, flushNothing);
    // Up costs one subtraction per byte and suits pictures whose rows resemble the row above;
    // level 1 is several times faster than the default for a few per cent more bytes.
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_UP);
    png_set_compression_level(png, 1);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y)
        png_write_row(png, rgb + std::size_t(y) * stride);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

} // namespace

std::optional<std::string> pngBytes(const uint8_t* rgb, int width, int height, std::size_t stride)
{
    std::string bytes;
    if (!encode(bytes, rgb, width, height, stride))
        return std::nullopt;
    return bytes;
}
