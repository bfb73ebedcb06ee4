/*
 * Draws into RGB images held in memory and copies rectangles between them. A picture is built off
 * screen from fills, pixels and lines, then copied to a window device, which calls its owner back
 * when the copy is done. Pixel (x, y) starts at byte (y * width + x) * 3 in each image. Resizing
 * throws the old picture away, so the size must be set before drawing.
 */
#include "toolkit/ws_device.h"

#include <algorithm>
#include <cstdlib>

WSCcolorNo WSDdev::pixelAt(int x, int y) const
{
    // Outside the image the answer is 0, the same as for a black pixel.
    if (x < 0 || y < 0 || x >= width_ || y >= height_)
        return 0;
    const uint8_t* p = &pixels_[(std::size_t(y) * width_ + x) * 3];
    return WSCcolorNo(p[0]) << 16 | WSCcolorNo(p[1]) << 8 | p[2];
}

void WSDdev::fill(uint8_t r, uint8_t g, uint8_t b)
{
    // A grey has three equal bytes, so the whole array is one run of a single value.
    if (r == g && g == b) {
        std::fill(pixels_.begin(), pixels_.end(), r);
        return;
    }
    for (std::size_t i = 0; i < pixels_.size(); i += 3) {
        pixels_[i] = r;
        pixels_[i + 1] = g;
        pixels_[i + 2] = b;
    }
}

void WSDdev::drawLine(short x1, short y1, short x2, short y2)
{
    // A waveform is mostly short vertical runs: those are the pixels from y1 to y2 of the column.
    if (x1 == x2) {
        if (x1 < 0 || x1 >= width_)
            return;
        // Cut to the image's rows: a run from y = -5 to 3 draws rows 0 to 3.
        const int top = std::max(int(std::min(y1, y2)), 0), bottom = std::min(int(std::max(y1, y2)), height_ - 1);
        const uint8_t r = uint8_t(foreColor_ >> 16), g = uint8_t(foreColor_ >> 8), b = uint8_t(foreColor_);
        uint8_t* p = &pixels_[(std::size_t(top) * width_ + x1) * 3];
        for (int y = top; y <= bottom; ++y, p += std::size_t(width_) * 3) {
            p[0] = r;
            p[1] = g;
            p[2] = b;
        }
        return;
    }
    // Integer Bresenham, from the first point to the second. A line whose ends are on the image
    // lies on it whole: its pixels need no check.
    int x = x1, y = y1;
    const int dx = std::abs(x2 - x1), sx = x1 < x2 ? 1 : (x1 > x2 ? -1 : 0);
    const int dy = -std::abs(y2 - y1), sy = y1 < y2 ? 1 : (y1 > y2 ? -1 : 0);
    // dy is kept negative, so err balances both directions. From (0, 0) to (3, 1) it starts at 3 -
    // 1 = 2, and the pixels are (0, 0), (1, 0), (2, 1), (3, 1).
    int err = dx + dy;
    const auto inside = [this](int px, int py) { return px >= 0 && py >= 0 && px < width_ && py < height_; };
    const bool onImage = inside(x1, y1) && inside(x2, y2);
    const uint8_t r = uint8_t(foreColor_ >> 16), g = uint8_t(foreColor_ >> 8), b = uint8_t(foreColor_);
    for (;;) {
        if (onImage || inside(x, y)) {
            uint8_t* p = &pixels_[(std::size_t(y) * width_ + std::size_t(x)) * 3];
            p[0] = r;
            p[1] = g;
            p[2] = b;
        }
        if (x == x2 && y == y2)
            break;
        // Both tests use this one value, so a single pass can step in x and y together, which
        // makes the diagonal moves.
        const int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y += sy;
        }
    }
}

void WSDdev::resizeImage(unsigned short w, unsigned short h)
{
    width_ = w;
    height_ = h;
    pixels_.assign(std::size_t(w) * h * 3, 0);
}

// The caller owns the new device, which has no pixels until createImage.
WSDmwindowDev* WSDmwindowDev::getNewInstance()
{
    return new WSDmwindowDev;
}

void WSDmwindowDev::getGeometry(unsigned short& w, unsigned short& h) const
{
    w = width_;
    h = height_;
}

void WSDmwindowDev::copyToDevice(WSDdev* dest, short sx, short sy, unsigned short w, unsigned short h, short dx, short dy)
{
    // A window takes the rectangle by rows and reports one change; other devices get it pixel by
    // pixel, with no report from here.
    if (auto* window = dynamic_cast<WSDwindowDev*>(dest)) {
        window->copyFrom(*this, sx, sy, w, h, dx, dy);
        return;
    }
    if (!dest)
        return;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const WSCcolorNo c = pixelAt(sx + x, sy + y);
            dest->setPixel(dx + x, dy + y, uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c));
        }
}

void WSDwindowDev::fitTo(unsigned short w, unsigned short h)
{
    // An unchanged size keeps the picture; a new size leaves it black.
    if (w != width_ || h != height_)
        resizeImage(w, h);
}

void WSDwindowDev::copyFrom(const WSDdev& source, int sx, int sy, int w, int h, int dx, int dy)
{
    // Clip the rectangle to both images, then copy whole row runs.
    if (sx < 0) { w += sx; dx -= sx; sx = 0; }
    // Cutting one side shifts the other to match: sy = -2, h = 10, dy = 5 becomes sy = 0, h = 8,
    // dy = 7.
    if (sy < 0) { h += sy; dy -= sy; sy = 0; }
    if (dx < 0) { w += dx; sx -= dx; dx = 0; }
    if (dy < 0) { h += dy; sy -= dy; dy = 0; }
    // Goes to zero or below when the rectangles miss an image, which the test below catches.
    w = std::min({w, int(source.width()) - sx, int(width_) - dx});
    h = std::min({h, int(source.height()) - sy, int(height_) - dy});
    if (w > 0 && h > 0) {
        for (int row = 0; row < h; ++row) {
            const uint8_t* from = source.pixels() + (std::size_t(sy + row) * source.width() + sx) * 3;
            std::copy(from, from + std::size_t(w) * 3, &pixels_[(std::size_t(dy + row) * width_ + dx) * 3]);
        }
    }
    changed();
}

void WSDwindowDev::changed()
{
    if (onChange_)
        onChange_();
}
