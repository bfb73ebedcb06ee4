/*
 * Paints the overview strip pixel by pixel into the device's rows, from column data that something
 * else fills in. drawOverview first settles the columns with nothing to show, then sends the upper
 * rows through envelopeRow and the lower ones through greyOf. Both use fixed scales, so a column's
 * look never depends on its neighbours.
 */
#include "draw/overview_draw.h"

#include "toolkit/ws_device.h"

#include <algorithm>
#include <cmath>

namespace {

struct Rgb {
    uint8_t r, g, b;
};

constexpr Rgb kEnvelopeBack{255, 255, 255}, kZeroLine{200, 200, 200}, kEnvelope{40, 70, 140};
constexpr Rgb kNotYet{225, 225, 225}, kUnreadable{150, 60, 60};

void put(uint8_t* row, long x, Rgb c)
{
    row[3 * x] = c.r;
    row[3 * x + 1] = c.g;
    row[3 * x + 2] = c.b;
}

// A sample value's row in the envelope: full scale 1 at the top row, -1 at the bottom one.
int envelopeRow(double value, int rows)
{
    // With 25 rows, 1 gives row 0, 0 gives row 12 and -1 gives row 24.
    const double y = (1.0 - std::clamp(value, -1.0, 1.0)) * 0.5 * (rows - 1);
    return int(std::lround(y));
}

uint8_t greyOf(double db)
{
    // -50 dB is level 0.5 and grey 128; the clamp keeps louder or quieter values within a byte.
    const double level = (db - kOverviewFloorDb) / (kOverviewCeilingDb - kOverviewFloorDb);
    return uint8_t(std::lround(255 * std::clamp(level, 0.0, 1.0)));
}

} // namespace

int overviewEnvelopeRows(int height) { return height * 2 / 5; }

void drawOverview(WSDdev* device, const OverviewColumns& columns)
{
    const int width = device->width(), height = device->height();
    const int envelope = overviewEnvelopeRows(height), spectrum = height - envelope;
    const int zero = envelopeRow(0, envelope);
    for (int y = 0; y < height; ++y) {
        uint8_t* row = device->pixelRow(y);
        for (long x = 0; x < width; ++x) {
            const bool past = columns.readableColumns >= 0 && x >= columns.readableColumns;
            if (x >= columns.size() || past) {
                put(row, x, past && x < columns.size() ? kUnreadable : kNotYet);
                continue;
            }
            // An unmade column still holds resize()'s zeros, and 0 dB would show as white.
            if (!columns.made[std::size_t(x)]) {
                put(row, x, kNotYet);
                continue;
            }
            if (y < envelope) {
                const int top = envelopeRow(columns.high[std::size_t(x)], envelope);
                const int bottom = envelopeRow(columns.low[std::size_t(x)], envelope);
                // Both ends are included, so a silent column still paints one row.
                put(row, x, y >= top && y <= bottom ? kEnvelope : (y == zero ? kZeroLine : kEnvelopeBack));
            } else {
                // Row 0 of the spectrogram (the picture's last) is 0 Hz. Where rows are fewer than
                // bands, a row shows the highest of those it covers, so that no band goes undrawn.
                const int fromBottom = height - 1 - y;
                const int lowest = std::min(columns.bands - 1, fromBottom * columns.bands / spectrum);
                // 78 bands on 39 rows give the last row bands 0 and 1; with fewer bands than rows,
                // the max keeps the range at one band.
                const int past = std::max(lowest + 1, std::min(columns.bands, (fromBottom + 1) * columns.bands / spectrum));
                const float* bands = columns.db.data() + std::size_t(x) * std::size_t(columns.bands);
                const uint8_t grey = greyOf(*std::max_element(bands + lowest, bands + past));
                put(row, x, {grey, grey, grey});
            }
        }
    }
}
