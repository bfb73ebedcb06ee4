#include "draw/cmnDraw.h"

#include "toolkit/ws.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {


// The background: every pixel of the W x H picture. The device has the area's size (it was
// made from it), so this is the whole image.
void fill(WSDmwindowDev* device, uint8_t grey)
{
    device->beginPixelAccess();
    device->fill(grey, grey, grey);
    device->endPixelAccess();
}

void line(WSDmwindowDev* device, long x1, long y1, long x2, long y2)
{
    device->drawLine(WSGFtoDeviceCoordinate(x1), WSGFtoDeviceCoordinate(y1), WSGFtoDeviceCoordinate(x2),
                     WSGFtoDeviceCoordinate(y2));
}

void beginDrawing(WSDmwindowDev* device, const PlotFrame& f)
{
    device->beginDraw(0, 0, static_cast<unsigned short>(f.W), static_cast<unsigned short>(f.H), 1, 1);
}

void drawMapAxes(WSDmwindowDev* device, const PlotFrame& f)
{
    line(device, f.mx, f.H - f.my, f.mx, f.my);
    line(device, f.W - f.mx, f.H - f.my, f.mx, f.H - f.my);
}

} // namespace

PlotFrame plotFrameOf(WSCbase* area)
{
    const long W = static_cast<unsigned short>(area->getProperty(WSNwidth));
    const long H = static_cast<unsigned short>(area->getProperty(WSNheight));
    return {W, H, 3 * W / 100, 3 * H / 100};
}

void drawScale(WSCvdrawingArea* area, WSDmwindowDev* device)
{
    const PlotFrame f = plotFrameOf(area);
    fill(device, 255);
    beginDrawing(device, f);
    line(device, f.mx, f.H - f.my, f.mx, f.my);
    line(device, f.W - f.mx, f.H / 2, f.mx, f.H / 2);
    device->endDraw();
}

void drawScaleTimeFreq(WSCvdrawingArea* area, WSDmwindowDev* device, long freq)
{
    const PlotFrame f = plotFrameOf(area);
    fill(device, 0);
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
    const PlotFrame f = plotFrameOf(area);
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
    const PlotFrame f = plotFrameOf(area);
    const long P = f.W - 2 * f.mx, Q = f.H - 2 * f.my;
    device->beginPixelAccess();
    const double xstep = double(frames) / double(P);
    const double ystep = double(bins) / double(Q);
    // The frames around each column and the bins around each row, worked out once. Where the
    // upper neighbour is clamped onto the lower one, the point is taken unblended (its fraction
    // made 0): v (1 - d) + v d can round below v and darken a grey level.
    struct Neighbours {
        long lower, upper;
        double fraction;
    };
    const auto neighbours = [](double position, long count) {
        const long lower = long(position);
        if (lower + 1 >= count)
            return Neighbours{lower, count - 1, count - 1 == lower ? 0.0 : position - double(lower)};
        return Neighbours{lower, lower + 1, position - double(lower)};
    };
    std::vector<Neighbours> columns, rows;
    for (long u = 0; u < P; ++u)
        columns.push_back(neighbours(double(u) * xstep, frames));
    for (long v = 0; v < Q; ++v)
        rows.push_back(neighbours(double(v) * ystep, bins));
    // The map values at every column's two frames, bin by bin, gathered once: each row then
    // blends contiguous runs.
    std::vector<double> atLower(std::size_t(bins * std::max(P, 0L))), atUpper(atLower.size());
    for (long b = 0; b < bins; ++b)
        for (long u = 0; u < P; ++u) {
            atLower[b * P + u] = map[columns[u].lower + frames * b];
            atUpper[b * P + u] = map[columns[u].upper + frames * b];
        }
    // Only the part of the plot rectangle that lies on the image is painted.
    const long uFirst = std::max(0L, -f.mx), uEnd = std::min(P, long(device->width()) - f.mx);
    for (long v = 0; v < Q; ++v) {
        const long y = f.H - f.my - v;
        if (y < 0 || y >= device->height())
            continue;
        const auto [f0, f1, df] = rows[v];
        const double* lower0 = &atLower[f0 * P];
        const double* lower1 = &atLower[f1 * P];
        const double* upper0 = &atUpper[f0 * P];
        const double* upper1 = &atUpper[f1 * P];
        uint8_t* pixel = device->pixelRow(int(y)) + (f.mx + uFirst) * 3;
        for (long u = uFirst; u < uEnd; ++u, pixel += 3) {
            const double dt = columns[u].fraction;
            const double A0 = lower0[u] * (1 - df) + lower1[u] * df;
            const double A1 = upper0[u] * (1 - df) + upper1[u] * df;
            double I = A0 * (1 - dt) + A1 * dt;
            if (I > 255)
                I = 255;
            if (I < 0)
                I = 0;
            pixel[0] = pixel[1] = pixel[2] = uint8_t(I);
        }
    }
    device->endPixelAccess();
    const WSCcolorNo axisColor = WSGIappColorSet()->getColorNo("#f0f0f0");
    beginDrawing(device, f);
    device->setForeColor(axisColor);
    drawMapAxes(device, f);
    device->endDraw();
}
