#include "draw/cmnDraw.h"

#include "toolkit/ws.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>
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

// One row of a map's grey levels: the bilinear blend of the two bins' values at each column's two
// frames, clamped to 0..255 and truncated, written as RGB pixels. Every kernel does these
// operations in this order, so all give the same pixels; the vector ones do them for several
// columns at once.
struct MapRow {
    const double *lower0, *lower1, *upper0, *upper1; // bin f0 / f1 at each column's lower / upper frame
    const double *dt, *keepDt;                        // each column's fraction between its frames, and 1 - it
    double df;                                        // the row's fraction between its bins
};

// The grey levels are bytes, which may alias anything: the inputs are taken into restrict
// pointers first, or the loop would reload them at every column and never vectorise.
#define QELM_GREY_ROW_BODY                                                       \
    const double* __restrict lower0 = row.lower0;                                \
    const double* __restrict lower1 = row.lower1;                                \
    const double* __restrict upper0 = row.upper0;                                \
    const double* __restrict upper1 = row.upper1;                                \
    const double* __restrict dt = row.dt;                                        \
    const double* __restrict keepDt = row.keepDt;                                \
    uint8_t* __restrict out = grey;                                              \
    const double keep = 1 - row.df, df = row.df;                                 \
    for (long u = 0; u < count; ++u) {                                           \
        const double A0 = lower0[u] * keep + lower1[u] * df;                     \
        const double A1 = upper0[u] * keep + upper1[u] * df;                     \
        double I = A0 * keepDt[u] + A1 * dt[u];                                  \
        I = I > 255 ? 255 : I;                                                   \
        I = I < 0 ? 0 : I;                                                       \
        out[u] = uint8_t(int(I));                                                \
    }

// Sixteen grey levels at a time become 48 bytes of RGB by three byte shuffles.
typedef uint8_t Bytes16 __attribute__((vector_size(16)));
#if defined(__clang__)
#define QELM_PICK_BYTES(g, ...) __builtin_shufflevector(g, g, __VA_ARGS__)
#else
#define QELM_PICK_BYTES(g, ...) __builtin_shuffle(g, Bytes16{__VA_ARGS__})
#endif

inline __attribute__((always_inline)) void greyToRgb(const uint8_t* grey, long count, uint8_t* rgb)
{
    long u = 0;
    for (; u + 16 <= count; u += 16, rgb += 48) {
        Bytes16 g;
        std::memcpy(&g, grey + u, 16);
        const Bytes16 first = QELM_PICK_BYTES(g, 0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5);
        const Bytes16 second = QELM_PICK_BYTES(g, 5, 5, 6, 6, 6, 7, 7, 7, 8, 8, 8, 9, 9, 9, 10, 10);
        const Bytes16 third = QELM_PICK_BYTES(g, 10, 11, 11, 11, 12, 12, 12, 13, 13, 13, 14, 14, 14, 15, 15, 15);
        std::memcpy(rgb, &first, 16);
        std::memcpy(rgb + 16, &second, 16);
        std::memcpy(rgb + 32, &third, 16);
    }
    for (; u < count; ++u, rgb += 3)
        rgb[0] = rgb[1] = rgb[2] = grey[u];
}
#undef QELM_PICK_BYTES

// GCC vectorises these loops when asked to; other compilers decide for themselves. Map values are
// finite, and for finite values the clamps' comparisons are exactly the minimum and maximum
// instructions, which GCC uses only when told that no NaN, infinity or sign of a zero matters
// (a zero's sign does not survive the conversion to a grey level).
#if defined(__GNUC__) && !defined(__clang__)
#define QELM_SCALAR_LOOPS __attribute__((optimize("no-tree-vectorize")))
#define QELM_VECTOR_LOOPS \
    __attribute__((optimize("tree-vectorize", "vect-cost-model=dynamic", "finite-math-only", "no-signed-zeros")))
#else
#define QELM_SCALAR_LOOPS
#define QELM_VECTOR_LOOPS
#endif

QELM_SCALAR_LOOPS void greyRowScalar(const MapRow& row, long count, uint8_t* grey, uint8_t* rgb)
{
    QELM_GREY_ROW_BODY
    for (long u = 0; u < count; ++u, rgb += 3)
        rgb[0] = rgb[1] = rgb[2] = grey[u];
}

// SSSE3 has the byte shuffle; every processor with AVX has it.
__attribute__((target("ssse3"))) QELM_VECTOR_LOOPS void greyRowSsse3(const MapRow& row, long count, uint8_t* grey, uint8_t* rgb)
{
    QELM_GREY_ROW_BODY
    greyToRgb(grey, count, rgb);
}

__attribute__((target("avx2"))) QELM_VECTOR_LOOPS void greyRowAvx2(const MapRow& row, long count, uint8_t* grey, uint8_t* rgb)
{
    QELM_GREY_ROW_BODY
    greyToRgb(grey, count, rgb);
}

__attribute__((target("avx512f,avx512bw,avx512vl"))) QELM_VECTOR_LOOPS void greyRowAvx512(const MapRow& row, long count, uint8_t* grey, uint8_t* rgb)
{
    QELM_GREY_ROW_BODY
    greyToRgb(grey, count, rgb);
}

#undef QELM_GREY_ROW_BODY
#undef QELM_SCALAR_LOOPS
#undef QELM_VECTOR_LOOPS

using GreyRow = void (*)(const MapRow&, long, uint8_t*, uint8_t*);

GreyRow greyRowFor(MapKernel kind)
{
    switch (kind) {
    case MapKernel::Avx512:
        return greyRowAvx512;
    case MapKernel::Avx2:
        return greyRowAvx2;
    case MapKernel::Ssse3:
        return greyRowSsse3;
    case MapKernel::Scalar:
        break;
    }
    return greyRowScalar;
}

// The end of the run of samples from first on that share first's column. x(k) is monotone in k,
// so the run is one stretch; it ends about where the next column starts, which is looked for from
// there.
template <class Column>
long columnEnd(long first, long count, double xs, long column, const Column& x)
{
    const double guess = std::ceil(double(column + 1 - x(0)) * xs);
    long end = first + 1;
    if (guess >= double(count))
        end = count;
    else if (guess > double(first + 1)) // not when the plot has no width to guess by
        end = long(guess);
    while (end > first + 1 && x(end - 1) != column)
        --end;
    while (end < count && x(end) == column)
        ++end;
    return end;
}

// The smallest and largest of count samples (count > 0), several at a time.
__attribute__((optimize("tree-vectorize"))) std::pair<int16_t, int16_t> sampleRange(const int16_t* samples, long count)
{
    int16_t smallest = samples[0], largest = samples[0];
    for (long k = 1; k < count; ++k) {
        smallest = std::min(smallest, samples[k]);
        largest = std::max(largest, samples[k]);
    }
    return {smallest, largest};
}

MapKernel& chosenMapKernel()
{
    static MapKernel kind = availableMapKernels().front();
    return kind;
}

} // namespace

std::vector<MapKernel> availableMapKernels()
{
    std::vector<MapKernel> kinds;
    if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vl"))
        kinds.push_back(MapKernel::Avx512);
    if (__builtin_cpu_supports("avx2"))
        kinds.push_back(MapKernel::Avx2);
    if (__builtin_cpu_supports("ssse3"))
        kinds.push_back(MapKernel::Ssse3);
    kinds.push_back(MapKernel::Scalar);
    return kinds;
}

void useMapKernel(MapKernel kind) { chosenMapKernel() = kind; }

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
    const auto row = [&](int16_t sample) { return long(float(yc - double(sample) / double(ys))); };
    // Line by line from sample to sample, many samples share a column: their vertical lines join
    // end to end into the one line between the column's lowest and highest rows. The row falls as
    // the sample grows (or rises, in a frame too small to hold a plot), so those rows are the rows
    // of the column's smallest and largest samples: only they, and the column's first and last
    // samples, which the lines to the neighbouring columns join, are worked out.
    long previousX = 0, previousY = 0;
    for (long first = 0; first < count;) {
        const long column = x(first);
        const long end = columnEnd(first, count, xs, column, x);
        const auto [smallest, largest] = sampleRange(samples + first, end - first);
        const long atSmallest = row(smallest), atLargest = row(largest);
        const long top = std::min(atSmallest, atLargest), bottom = std::max(atSmallest, atLargest);
        if (first > 0)
            line(device, previousX, previousY, column, row(samples[first]));
        if (end - first > 1)
            line(device, column, top, column, bottom);
        previousX = column;
        previousY = row(samples[end - 1]);
        first = end;
    }
    device->endDraw();
}

void drawTimeFreq(WSCvdrawingArea* area, WSDmwindowDev* device, const double* map, long frames, long bins, long origin,
                  double factor)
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
    // Only the part of the plot rectangle that lies on the image is painted.
    const long uFirst = std::max(0L, -f.mx), uEnd = std::min(P, long(device->width()) - f.mx);
    const long columns = std::max(uEnd - uFirst, 0L);
    // Kept from call to call: the maps are redrawn at every step, and fresh buffers would be
    // allocated and zeroed each time.
    static std::vector<long> lowerFrame, upperFrame;
    static std::vector<double> fractions, keepFractions, atLower, atUpper;
    static std::vector<uint8_t> grey;
    lowerFrame.resize(std::size_t(columns));
    upperFrame.resize(std::size_t(columns));
    fractions.resize(std::size_t(columns));
    keepFractions.resize(std::size_t(columns));
    grey.resize(std::size_t(columns));
    const auto inRing = [&](long frame) { return (origin + frame) % frames; };
    for (long c = 0; c < columns; ++c) {
        const Neighbours n = neighbours(double(uFirst + c) * xstep, frames);
        lowerFrame[std::size_t(c)] = inRing(n.lower);
        upperFrame[std::size_t(c)] = inRing(n.upper);
        fractions[std::size_t(c)] = n.fraction;
        keepFractions[std::size_t(c)] = 1 - n.fraction;
    }
    // A bin's values at every painted column's two frames, gathered when a row first needs them:
    // rows go up the bins, so two slots of contiguous runs serve them all from the fastest cache.
    struct GatheredBin {
        long bin = -1;
        double *lower, *upper;
    };
    atLower.resize(std::size_t(2 * columns));
    atUpper.resize(atLower.size());
    GatheredBin slots[2] = {{-1, atLower.data(), atUpper.data()}, {-1, atLower.data() + columns, atUpper.data() + columns}};
    const auto gathered = [&](long bin, long keep) -> const GatheredBin& {
        for (const GatheredBin& slot : slots)
            if (slot.bin == bin)
                return slot;
        GatheredBin& slot = slots[0].bin == keep ? slots[1] : slots[0];
        const double* binValues = map + frames * bin;
        for (long c = 0; c < columns; ++c) {
            // The columns' frames lie about ten apart, too irregularly for the processor to fetch
            // them ahead by itself.
            if (c + 16 < columns)
                __builtin_prefetch(binValues + lowerFrame[std::size_t(c + 16)]);
            slot.lower[c] = binValues[lowerFrame[std::size_t(c)]] * factor;
            slot.upper[c] = binValues[upperFrame[std::size_t(c)]] * factor;
        }
        slot.bin = bin;
        return slot;
    };
    const GreyRow greyRow = greyRowFor(chosenMapKernel());
    for (long v = 0; v < Q && columns > 0; ++v) {
        const long y = f.H - f.my - v;
        if (y < 0 || y >= device->height())
            continue;
        const auto [f0, f1, df] = neighbours(double(v) * ystep, bins);
        const GatheredBin& first = gathered(f0, f1);
        const GatheredBin& second = gathered(f1, f0);
        const MapRow row{first.lower, second.lower, first.upper, second.upper, fractions.data(), keepFractions.data(), df};
        greyRow(row, columns, grey.data(), device->pixelRow(int(y)) + (f.mx + uFirst) * 3);
    }
    device->endPixelAccess();
    const WSCcolorNo axisColor = WSGIappColorSet()->getColorNo("#f0f0f0");
    beginDrawing(device, f);
    device->setForeColor(axisColor);
    drawMapAxes(device, f);
    device->endDraw();
}
