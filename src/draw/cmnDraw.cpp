#include "draw/cmnDraw.h"

#include "toolkit/ws.h"

#include <cmath>

namespace {

struct Frame {
    long W, H, mx, my;
};

Frame frameOf(WSCvdrawingArea* area)
{
    const long W = static_cast<unsigned short>(area->getProperty(WSNwidth));
    const long H = static_cast<unsigned short>(area->getProperty(WSNheight));
    return {W, H, 3 * W / 100, 3 * H / 100};
}

void fill(WSDmwindowDev* device, const Frame& f, uint8_t grey)
{
    device->beginPixelAccess();
    for (long x = 0; x < f.W; ++x)
        for (long y = 0; y < f.H; ++y)
            device->setPixel(int(x), int(y), grey, grey, grey);
    device->endPixelAccess();
}

void line(WSDmwindowDev* device, long x1, long y1, long x2, long y2)
{
    device->drawLine(WSGFtoDeviceCoordinate(x1), WSGFtoDeviceCoordinate(y1), WSGFtoDeviceCoordinate(x2),
                     WSGFtoDeviceCoordinate(y2));
}

void beginDrawing(WSDmwindowDev* device, const Frame& f)
{
    device->beginDraw(0, 0, static_cast<unsigned short>(f.W), static_cast<unsigned short>(f.H), 1, 1);
}

void drawMapAxes(WSDmwindowDev* device, const Frame& f)
{
    line(device, f.mx, f.H - f.my, f.mx, f.my);
    line(device, f.W - f.mx, f.H - f.my, f.mx, f.H - f.my);
}

} // namespace

void drawScale(WSCvdrawingArea* area, WSDmwindowDev* device)
{
    const Frame f = frameOf(area);
    fill(device, f, 255);
    beginDrawing(device, f);
    line(device, f.mx, f.H - f.my, f.mx, f.my);
    line(device, f.W - f.mx, f.H / 2, f.mx, f.H / 2);
    device->endDraw();
}

void drawScaleTimeFreq(WSCvdrawingArea* area, WSDmwindowDev* device, long freq)
{
    const Frame f = frameOf(area);
    fill(device, f, 0);
    const WSCcolorNo axisColor = WSGIappColorSet()->getColorNo("#f0f0f0");
    beginDrawing(device, f);
    device->setForeColor(axisColor);
    drawMapAxes(device, f);
    if (freq > 0) {
        const long n = freq / 2;
        const auto tickRow = [&](long hz) { return (f.H - f.my) - hz * (f.H - 2 * f.my) / n; };
        for (long hz = 1000; hz < n; hz += 1000)
            line(device, f.mx, tickRow(hz), f.mx - f.mx / 3, tickRow(hz));
        for (long hz = 5000; hz < n; hz += 5000)
            line(device, f.mx, tickRow(hz), f.mx - 2 * f.mx / 3, tickRow(hz));
    }
    device->endDraw();
}

void drawWave(WSCvdrawingArea* area, WSDmwindowDev* device, const int16_t* samples, long count, int16_t peak)
{
    const Frame f = frameOf(area);
    beginDrawing(device, f);
    const double xs = double(count) / double(f.W - 2 * f.mx);
    // A silent recording would make the step 0: draw it as if its peak were 1.
    const float ys = float(2.0 * (peak > 0 ? peak : 1) / double(f.H - 2 * f.my));
    const double yc = double(f.H) * 0.5;
    // The quotient is taken in double, the difference rounded to single: 50 - 47 for a full peak
    // gives 2.9999986, drawn at row 2.
    const auto x = [&](long k) { return long(double(f.mx) + double(k) / xs); };
    const auto y = [&](long k) { return long(float(yc - double(samples[k]) / double(ys))); };
    for (long i = 0; i + 1 < count; ++i)
        line(device, x(i), y(i), x(i + 1), y(i + 1));
    device->endDraw();
}

void drawTimeFreq(WSCvdrawingArea* area, WSDmwindowDev* device, const double* map, long frames, long bins)
{
    const Frame f = frameOf(area);
    const long P = f.W - 2 * f.mx, Q = f.H - 2 * f.my;
    device->beginPixelAccess();
    const double xstep = double(frames) / double(P);
    const double ystep = double(bins) / double(Q);
    const auto V = [&](long t, long b) { return map[t + frames * b]; };
    for (long u = 0; u < P; ++u) {
        const double T = double(u) * xstep;
        const long t0 = long(T);
        const long t1 = t0 + 1 >= frames ? frames - 1 : t0 + 1;
        const double dt = T - double(t0);
        for (long v = 0; v < Q; ++v) {
            const double F = double(v) * ystep;
            const long f0 = long(F);
            const long f1 = f0 + 1 >= bins ? bins - 1 : f0 + 1;
            const double df = F - double(f0);
            // A clamped neighbour is the same point: take it unblended, since v (1 - d) + v d
            // can round below v and darken a grey level.
            const auto blendBins = [&](long t) { return f1 == f0 ? V(t, f0) : V(t, f0) * (1 - df) + V(t, f1) * df; };
            const double A0 = blendBins(t0);
            double I = t1 == t0 ? A0 : A0 * (1 - dt) + blendBins(t1) * dt;
            if (I > 255)
                I = 255;
            if (I < 0)
                I = 0;
            const auto g = uint8_t(I);
            device->setPixel(int(f.mx + u), int(f.H - f.my - v), g, g, g);
        }
    }
    device->endPixelAccess();
    const WSCcolorNo axisColor = WSGIappColorSet()->getColorNo("#f0f0f0");
    beginDrawing(device, f);
    device->setForeColor(axisColor);
    drawMapAxes(device, f);
    device->endDraw();
}
