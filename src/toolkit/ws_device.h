// Drawing devices: RGB pixel images that the plotting code draws into without any GUI library.
// An off-screen device (WSDmwindowDev) holds a view's picture; a window device (WSDwindowDev) is
// what a drawing area shows, and tells its owner when its pixels change.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <vector>

// Colour numbers are 0xRRGGBB.
using WSCcolorNo = unsigned long;

// Device coordinates travel as 16-bit values: out-of-range ones are clamped, never wrapped.
inline short WSGFtoDeviceCoordinate(long value) { return short(std::clamp(value, -32768L, 32767L)); }

class WSDdev {
public:
    virtual ~WSDdev() = default;

    unsigned short width() const { return width_; }
    unsigned short height() const { return height_; }
    // Rows of width * 3 bytes, top row first.
    const uint8_t* pixels() const { return pixels_.data(); }
    WSCcolorNo pixelAt(int x, int y) const;

    virtual void beginPixelAccess() {}
    // Pixels outside the image are skipped.
    void setPixel(int x, int y, uint8_t r, uint8_t g, uint8_t b)
    {
        if (x < 0 || y < 0 || x >= width_ || y >= height_)
            return;
        uint8_t* p = &pixels_[(std::size_t(y) * width_ + x) * 3];
        p[0] = r;
        p[1] = g;
        p[2] = b;
    }
    // Direct access for whole-picture loops between begin and end of pixel access: row y's
    // width * 3 bytes, y in [0, height).
    uint8_t* pixelRow(int y) { return &pixels_[std::size_t(y) * width_ * 3]; }
    // Every pixel set to one colour.
    void fill(uint8_t r, uint8_t g, uint8_t b);
    virtual void endPixelAccess() { changed(); }

    virtual void beginDraw(short, short, unsigned short, unsigned short, int, int) {}
    void setForeColor(WSCcolorNo color) { foreColor_ = color; }
    WSCcolorNo getForeColor() const { return foreColor_; }
    // One-pixel line in the foreground colour, both end points drawn; pixels outside are skipped.
    void drawLine(short x1, short y1, short x2, short y2);
    virtual void endDraw() { changed(); }

protected:
    void resizeImage(unsigned short w, unsigned short h);
    virtual void changed() {}
    void plot(int x, int y, WSCcolorNo color) { setPixel(x, y, uint8_t(color >> 16), uint8_t(color >> 8), uint8_t(color)); }

    unsigned short width_ = 0;
    unsigned short height_ = 0;
    std::vector<uint8_t> pixels_;
    WSCcolorNo foreColor_ = 0x000000;
};

class WSDmwindowDev : public WSDdev {
public:
    static WSDmwindowDev* getNewInstance();
    // A new image is all black.
    virtual void createImage(unsigned short w, unsigned short h) { resizeImage(w, h); }
    void getGeometry(unsigned short& w, unsigned short& h) const;
    // Copies the w x h rectangle at (sx, sy) to (dx, dy) of dest, clipped to both images.
    virtual void copyToDevice(WSDdev* dest, short sx, short sy, unsigned short w, unsigned short h, short dx, short dy);

};

class WSDwindowDev : public WSDdev {
public:
    explicit WSDwindowDev(std::function<void()> onChange) : onChange_(std::move(onChange)) {}
    void fitTo(unsigned short w, unsigned short h);
    void copyFrom(const WSDdev& source, int sx, int sy, int w, int h, int dx, int dy);

protected:
    void changed() override;

private:
    std::function<void()> onChange_;
};
