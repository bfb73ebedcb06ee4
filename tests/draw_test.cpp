#include "draw/cmnDraw.h"
#include "draw/overview_draw.h"

#include "procs/procedures.h"
#include "window_fixture.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace {

constexpr WSCcolorNo kWhite = 0xffffff, kBlack = 0x000000, kAxis = 0xf0f0f0;

// A drawing area of its own, sized as the program's views are.
struct Area {
    Area(unsigned short w, unsigned short h) : area(nullptr, "test_area")
    {
        area.initialize();
        area.setPropertyV(WSNwidth, w);
        area.setPropertyV(WSNheight, h);
        device->createImage(w, h);
    }
    ~Area() { delete device; }
    WSCvdrawingArea area;
    WSDmwindowDev* device = WSDmwindowDev::getNewInstance();
};

using Pixel = std::pair<int, int>;

// Every pixel of the device must be `background`, except those listed, which must be `ink`.
void expectPicture(const WSDdev& device, WSCcolorNo background, WSCcolorNo ink, const std::set<Pixel>& inked)
{
    int wrong = 0;
    for (int y = 0; y < device.height(); ++y)
        for (int x = 0; x < device.width(); ++x) {
            const WSCcolorNo expected = inked.count({x, y}) ? ink : background;
            if (device.pixelAt(x, y) != expected && ++wrong <= 5)
                ADD_FAILURE() << "pixel (" << x << "," << y << ") is " << std::hex << device.pixelAt(x, y) << " not " << expected;
        }
    EXPECT_EQ(wrong, 0);
}

void addRun(std::set<Pixel>& pixels, int x0, int x1, int y0, int y1)
{
    for (int x = x0; x <= x1; ++x)
        for (int y = y0; y <= y1; ++y)
            pixels.insert({x, y});
}

TEST(DrawLine, BresenhamFromTheFirstPointToTheSecond)
{
    struct Case {
        short x1, y1, x2, y2;
        std::set<Pixel> pixels;
    } cases[] = {
        {0, 0, 3, 1, {{0, 0}, {1, 0}, {2, 1}, {3, 1}}},
        {3, 1, 0, 0, {{3, 1}, {2, 1}, {1, 0}, {0, 0}}},
        {1, 0, 2, 4, {{1, 0}, {1, 1}, {2, 2}, {2, 3}, {2, 4}}},
        {2, 2, 2, 2, {{2, 2}}},
        {-5, 2, 2, 2, {{0, 2}, {1, 2}, {2, 2}}},       // outside the image: skipped
        {4, -3, 4, 9, {{4, 0}, {4, 1}, {4, 2}, {4, 3}, {4, 4}, {4, 5}}},
        {5, 4, 5, 1, {{5, 1}, {5, 2}, {5, 3}, {5, 4}}},  // vertical runs, upwards too
        {6, 0, 6, 5, {}},                               // a column just off the image
        {1, -9, 1, -2, {}},
        {-1, 3, -1, 3, {}},
        {0, 5, 5, 0, {{0, 5}, {1, 4}, {2, 3}, {3, 2}, {4, 1}, {5, 0}}},
    };
    for (const Case& c : cases) {
        WSDmwindowDev* device = WSDmwindowDev::getNewInstance();
        device->createImage(6, 6);
        device->setForeColor(0x102030);
        device->drawLine(c.x1, c.y1, c.x2, c.y2);
        SCOPED_TRACE(testing::Message() << "(" << c.x1 << "," << c.y1 << ")-(" << c.x2 << "," << c.y2 << ")");
        expectPicture(*device, kBlack, 0x102030, c.pixels);
        delete device;
    }
}

// Every line between two points of a 9 x 6 image, against the textbook's all-octant Bresenham
// worked on coordinates (the device takes a faster path when both ends are on the image).
TEST(DrawLine, EveryLineOnTheImageIsTheTextbooks)
{
    const auto textbook = [](int x, int y, int x2, int y2) {
        std::set<Pixel> pixels;
        const int dx = std::abs(x2 - x), sx = x < x2 ? 1 : -1, dy = -std::abs(y2 - y), sy = y < y2 ? 1 : -1;
        for (int err = dx + dy;;) {
            pixels.insert({x, y});
            if (x == x2 && y == y2)
                return pixels;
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
    };
    for (short x1 = 0; x1 < 9; ++x1)
        for (short y1 = 0; y1 < 6; ++y1)
            for (short x2 = 0; x2 < 9; ++x2)
                for (short y2 = 0; y2 < 6; ++y2) {
                    WSDmwindowDev* device = WSDmwindowDev::getNewInstance();
                    device->createImage(9, 6);
                    device->setForeColor(0x102030);
                    device->drawLine(x1, y1, x2, y2);
                    SCOPED_TRACE(testing::Message() << "(" << x1 << "," << y1 << ")-(" << x2 << "," << y2 << ")");
                    expectPicture(*device, kBlack, 0x102030, textbook(x1, y1, x2, y2));
                    delete device;
                }
}

TEST(DeviceCoordinate, IsClampedNotWrapped)
{
    EXPECT_EQ(WSGFtoDeviceCoordinate(40000), 32767);
    EXPECT_EQ(WSGFtoDeviceCoordinate(-40000), -32768);
    EXPECT_EQ(WSGFtoDeviceCoordinate(65536 + 5), 32767);
    EXPECT_EQ(WSGFtoDeviceCoordinate(-7), -7);
}

TEST(ColorSet, ResolvesHexNames)
{
    EXPECT_EQ(WSGIappColorSet()->getColorNo("#f0f0f0"), 0xf0f0f0u);
    EXPECT_EQ(WSGIappColorSet()->getColorNo("#102a3B"), 0x102a3bu);
}

TEST(Scale, WaveViewIsWhiteWithAxisAndZeroLine)
{
    Area a(650, 100);
    drawScale(&a.area, a.device);
    std::set<Pixel> ink;
    addRun(ink, 19, 19, 3, 97);
    addRun(ink, 19, 631, 50, 50);
    expectPicture(*a.device, kWhite, kBlack, ink);
    // Nothing of an earlier picture survives.
    a.device->setForeColor(0xff0000);
    a.device->drawLine(0, 0, 649, 99);
    a.device->setForeColor(kBlack);
    drawScale(&a.area, a.device);
    expectPicture(*a.device, kWhite, kBlack, ink);
}

std::set<Pixel> mapAxes()
{
    std::set<Pixel> ink;
    addRun(ink, 11, 11, 9, 321);
    addRun(ink, 11, 377, 321, 321);
    return ink;
}

TEST(Scale, MapAt44100HzHasTicksEveryKilohertz)
{
    Area a(388, 330);
    drawScaleTimeFreq(&a.area, a.device, 44100);
    // Rows worked by hand: y = 321 - f * 312 / 22050 for f in Hz.
    const std::map<int, int> rowOfKilohertz = {{1, 307}, {5, 251}, {10, 180}, {15, 109}, {20, 39}, {22, 10}};
    std::set<Pixel> ink = mapAxes();
    for (int khz = 1; khz <= 22; ++khz) {
        const int y = 321 - khz * 1000 * 312 / 22050;
        if (rowOfKilohertz.count(khz)) {
            EXPECT_EQ(y, rowOfKilohertz.at(khz));
        }
        addRun(ink, khz % 5 == 0 ? 4 : 8, 11, y, y);
    }
    expectPicture(*a.device, kBlack, kAxis, ink);
    EXPECT_EQ(a.device->getForeColor(), kAxis);
}

TEST(Scale, MapWithoutFrequencyHasNoTicks)
{
    for (long freq : {0L, 2000L, -44100L}) {
        Area a(388, 330);
        drawScaleTimeFreq(&a.area, a.device, freq);
        expectPicture(*a.device, kBlack, kAxis, mapAxes());
    }
}

TEST(WaveForm, WorkedExampleOfTheWholeView)
{
    Area a(650, 100);
    drawScale(&a.area, a.device);
    std::vector<int16_t> samples(22050, 0);
    samples[0] = 16384;     // x 19, y 2
    samples[1] = -16384;    // x 19, y 97
    samples[22048] = 16384; // x 630
    samples[22049] = 16384; // x 630, y 2
    drawWave(&a.area, a.device, samples.data(), long(samples.size()), 16384);
    EXPECT_EQ(a.device->pixelAt(19, 2), kBlack);
    EXPECT_EQ(a.device->pixelAt(19, 1), kWhite);
    EXPECT_EQ(a.device->pixelAt(19, 97), kBlack);
    EXPECT_EQ(a.device->pixelAt(19, 98), kWhite);
    EXPECT_EQ(a.device->pixelAt(630, 2), kBlack);
    EXPECT_EQ(a.device->pixelAt(630, 1), kWhite);
    for (int y = 0; y < 100; ++y)
        EXPECT_EQ(a.device->pixelAt(631, y), y == 50 ? kBlack : kWhite) << y;
    for (int x = 0; x < 19; ++x)
        for (int y = 0; y < 100; ++y)
            ASSERT_EQ(a.device->pixelAt(x, y), kWhite) << x << "," << y;
}

TEST(WaveForm, SegmentOf512SamplesIsJoinedUp)
{
    Area a(650, 100);
    drawScale(&a.area, a.device);
    std::vector<int16_t> samples(512);
    for (int i = 0; i < 512; ++i)
        samples[i] = int16_t(i % 2 ? 8000 : -8000);
    drawWave(&a.area, a.device, samples.data(), 512, 16384);
    // Worked by hand: ys = 348.5957, so +8000 is at row trunc(50 - 22.949) = 27 and -8000 at 72;
    // sample k is at column trunc(19 + k * 612 / 512).
    for (int k = 0; k < 512; ++k)
        ASSERT_EQ(a.device->pixelAt(int(19 + k * 612.0 / 512), k % 2 ? 27 : 72), kBlack) << k;
    // Each sample is more than a pixel from the next; the lines join them, so no column goes without ink.
    for (int x = 20; x <= int(19 + 511 * 612.0 / 512); ++x) {
        int inked = 0;
        for (int y = 0; y < 100; ++y)
            inked += y != 50 && a.device->pixelAt(x, y) == kBlack;
        EXPECT_GT(inked, 0) << x;
    }
}

// Many samples to a column, or fewer than one, in a wide view or a narrow one: the picture is
// exactly the one drawn line by line from sample to sample (the points worked out as a hand
// calculation would: column mx + k / xs, row trunc(H/2 - s / ys) with ys rounded to single precision).
TEST(WaveForm, AnyCountInAnyWidthGivesTheLineByLinePicture)
{
    struct Case {
        long count;
        int16_t peak;
        int width; // of the area, 100 pixels high
    } cases[] = {{22050, 32767, 650}, {4096, 20000, 650}, {1000, 300, 650}, {613, 32767, 650}, {300, 1000, 650}, {22050, 32767, 37}};
    for (const Case& c : cases) {
        std::vector<int16_t> samples(std::size_t(c.count));
        uint32_t state = uint32_t(c.count);
        for (int16_t& v : samples) {
            state = state * 1664525u + 1013904223u;
            v = int16_t(int32_t(state >> 16) - 32768);
            v = int16_t(std::clamp<int>(v / (state % 7 == 0 ? 1 : 40), -c.peak, c.peak));
        }
        Area a(c.width, 100), expected(c.width, 100);
        drawScale(&a.area, a.device);
        drawScale(&expected.area, expected.device);
        drawWave(&a.area, a.device, samples.data(), c.count, c.peak);
        const int mx = 3 * c.width / 100;
        const double xs = double(c.count) / double(c.width - 2 * mx);
        const float ys = float(2.0 * c.peak / 94.0);
        const auto at = [&](long k) {
            return std::pair<short, short>(short(double(mx) + double(k) / xs), short(long(float(50.0 - double(samples[std::size_t(k)]) / double(ys)))));
        };
        expected.device->setForeColor(a.device->getForeColor());
        for (long k = 0; k + 1 < c.count; ++k)
            expected.device->drawLine(at(k).first, at(k).second, at(k + 1).first, at(k + 1).second);
        ASSERT_EQ(pixels(a.device), pixels(expected.device)) << c.count << " samples, " << c.width << " pixels wide";
    }
}

TEST(WaveForm, NoLinesForFewerThanTwoSamplesAndSilenceOnTheZeroLine)
{
    for (long count : {0L, 1L}) {
        Area a(650, 100);
        drawScale(&a.area, a.device);
        const std::vector<uint8_t> before = pixels(a.device);
        const int16_t one = 30000;
        drawWave(&a.area, a.device, &one, count, 16384);
        EXPECT_EQ(pixels(a.device), before);
    }
    Area a(650, 100);
    drawScale(&a.area, a.device);
    const std::vector<uint8_t> before = pixels(a.device);
    const std::vector<int16_t> silence(1000, 0);
    drawWave(&a.area, a.device, silence.data(), 1000, 0);
    EXPECT_EQ(pixels(a.device), before);
}

TEST(TimeFreq, ConstantMapIsUniformGreyInsideTheAxes)
{
    struct Case {
        double value;
        uint8_t grey;
    } cases[] = {{100.7, 100}, {-0.06, 0}, {256.06, 255}, {0.0, 0}, {254.999, 254}};
    for (const Case& c : cases) {
        Area a(388, 330);
        drawScaleTimeFreq(&a.area, a.device, 44100);
        const std::vector<double> map(960 * 32, c.value);
        drawTimeFreq(&a.area, a.device, map.data(), 960, 32);
        const WSCcolorNo grey = WSCcolorNo(c.grey) * 0x010101;
        for (int x = 12; x < 377; ++x)
            for (int y = 9; y < 321; ++y)
                ASSERT_EQ(a.device->pixelAt(x, y), y == 9 ? kBlack : grey) << c.value << " at " << x << "," << y;
        EXPECT_EQ(a.device->pixelAt(11, 100), kAxis);
        EXPECT_EQ(a.device->pixelAt(200, 321), kAxis);
        EXPECT_EQ(a.device->pixelAt(377, 200), kBlack);
    }
}

TEST(TimeFreq, OneFrameMapPaintsEveryColumnAlike)
{
    Area a(388, 330);
    drawScaleTimeFreq(&a.area, a.device, 0);
    std::vector<double> map(16);
    for (int b = 0; b < 16; ++b)
        map[b] = b * 16.0;
    drawTimeFreq(&a.area, a.device, map.data(), 1, 16);
    for (int y = 10; y < 321; ++y)
        for (int x = 13; x < 377; ++x)
            ASSERT_EQ(a.device->pixelAt(x, y), a.device->pixelAt(12, y)) << x << "," << y;
}

TEST(TimeFreq, BilinearBlendOfNeighbouringBinsAndFrames)
{
    Area a(388, 330);
    drawScaleTimeFreq(&a.area, a.device, 0);
    // Two frames by two bins, worked by hand: V(t, f) = 100 t + 40 f.
    const double map[4] = {0, 100, 40, 140};
    drawTimeFreq(&a.area, a.device, map, 2, 2);
    const auto grey = [&](int u, int v) { return a.device->pixelAt(11 + u, 321 - v) & 0xff; };
    // xstep = 2/366, ystep = 2/312. Column u: T = u*2/366; row v: F = v*2/312.
    EXPECT_EQ(grey(1, 1), unsigned(100.0 * 2 / 366 + 40.0 * 2 / 312));   // 0.546 + 0.256 -> 0
    EXPECT_EQ(grey(183, 1), 100u);                                       // T = 1 exactly: frame 1, clamped
    EXPECT_EQ(grey(90, 78), unsigned(100 * (90 * 2.0 / 366) + 40 * 0.5)); // 49.18 + 20 -> 69
    EXPECT_EQ(grey(365, 311), 140u);                                     // top right: last frame and bin
}

// Every kernel of this processor paints the maps the scalar drawing paints, pixel for pixel, at
// every setting, on real maps (and on values that clamp, and sit near grey-level steps).
TEST(TimeFreq, EveryKernelPaintsTheScalarPixels)
{
    const auto paint = [](MapKernel kind, const std::vector<double>& map, long frames, long bins) {
        useMapKernel(kind);
        Area a(388, 330);
        drawScaleTimeFreq(&a.area, a.device, 44100);
        drawTimeFreq(&a.area, a.device, map.data(), frames, bins);
        useMapKernel(availableMapKernels().front());
        return std::vector<uint8_t>(a.device->pixels(), a.device->pixels() + 388 * 330 * 3);
    };
    for (const long segment : {512L, 1024L, 2048L, 4096L})
        for (const long frame : {32L, 64L, 128L}) {
            const long frames = segment - frame, bins = frame / 2;
            std::vector<double> map(std::size_t(frames * bins));
            uint32_t state = uint32_t(segment * 131 + frame);
            for (double& v : map) {
                state = state * 1664525u + 1013904223u;
                const double r = double(state >> 8) / double(1u << 24);
                v = r < 0.1 ? std::floor(r * 2600.0) - 5.0 : r * 270.0 - 7.0; // whole numbers, and beyond 0..255
            }
            const std::vector<uint8_t> scalar = paint(MapKernel::Scalar, map, frames, bins);
            for (const MapKernel kind : availableMapKernels())
                ASSERT_EQ(paint(kind, map, frames, bins), scalar) << "kernel " << int(kind) << " at " << segment << "/" << frame;
        }
}

// The views' procedures on the real window.
using ViewTest = WindowTest;

TEST_F(ViewTest, ASecondInitNeitherRecreatesNorRedraws)
{
    ASSERT_NE(mdev, nullptr);
    WSDmwindowDev* const device = mdev;
    device->setPixel(0, 0, 1, 2, 3);
    gra1Init_ep(newvdra_001);
    EXPECT_EQ(mdev, device);
    EXPECT_EQ(mdev->pixelAt(0, 0), 0x010203u);
    EXPECT_EQ(newvdra_001->getdev()->pixelAt(0, 0), 0x010203u); // but it is copied to the screen again
}

TEST_F(ViewTest, ExposeWithoutADeviceDoesNothing)
{
    WSDdev* window = newvdra_000->getdev();
    const std::vector<uint8_t> before = pixels(window);
    WSDmwindowDev* const saved = mdev3;
    mdev3 = nullptr;
    gra3expose_ep(newvdra_000);
    EXPECT_EQ(pixels(window), before);
    mdev3 = saved;
}

TEST_F(ViewTest, InitOnAWidgetThatIsNotAnAreaMakesNothing)
{
    delete mdev2;
    mdev2 = nullptr;
    gra2Init_ep(newvbtn_000);
    EXPECT_EQ(mdev2, nullptr);
}

// The strip's spectrogram has fewer rows than bands: a lone loud band lights exactly one row, and
// that row's stretch of frequency overlaps the band's.
TEST(OverviewPicture, EveryBandShowsInTheRowThatHoldsIt)
{
    constexpr int kBands = 64, kHeight = 64;
    WSDmwindowDev* device = WSDmwindowDev::getNewInstance();
    device->createImage(kBands, kHeight);
    OverviewColumns columns;
    columns.resize(kBands, kBands);
    std::fill(columns.made.begin(), columns.made.end(), 1);
    std::fill(columns.db.begin(), columns.db.end(), float(kOverviewFloorDb));
    for (int b = 0; b < kBands; ++b)
        columns.db[std::size_t(b * kBands + b)] = float(kOverviewCeilingDb); // column b: band b alone
    drawOverview(device, columns);
    const int rows = kHeight - overviewEnvelopeRows(kHeight);
    for (int b = 0; b < kBands; ++b) {
        std::vector<int> white;
        for (int row = 0; row < rows; ++row)
            if (device->pixelAt(b, kHeight - 1 - row) == kWhite)
                white.push_back(row);
        ASSERT_EQ(white.size(), 1u) << "band " << b;
        EXPECT_LT(double(white[0]) / rows, double(b + 1) / kBands) << "band " << b;
        EXPECT_GT(double(white[0] + 1) / rows, double(b) / kBands) << "band " << b;
    }
    delete device;
}

} // namespace
