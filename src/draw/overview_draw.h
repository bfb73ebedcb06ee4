// The overview strip's picture: the envelope of the whole recording above a coarse spectrogram,
// on absolute scales (full scale for the envelope, dBFS for the power), so that two recordings
// compare by eye. Drawn for the screen only, into the strip's own device.
#pragma once

#include <cstdint>
#include <vector>

class WSDdev;

// What is known of each picture column: made or not yet, its extremes (full scale 1) and its
// bands' power in dBFS, the lowest band first.
struct OverviewColumns {
    int bands = 0;
    std::vector<uint8_t> made;
    std::vector<float> low, high;
    std::vector<float> db; // bands values a column
    long readableColumns = -1; // the columns from here on lie past where the file can be read; -1: all readable

    void resize(long columns, int bandCount)
    {
        bands = bandCount;
        made.assign(std::size_t(columns), 0);
        low.assign(std::size_t(columns), 0);
        high.assign(std::size_t(columns), 0);
        db.assign(std::size_t(columns) * std::size_t(bandCount), 0);
        readableColumns = -1;
    }
    long size() const { return long(made.size()); }
};

// The strip's picture as the window shows the whole file: one overview column a pixel.
constexpr int kOverviewStripColumns = 420, kOverviewPictureHeight = 64;

// The rows the envelope takes at the top; the spectrogram takes the rest.
int overviewEnvelopeRows(int height);

// The power shown as black at and below, white at and above.
constexpr double kOverviewFloorDb = -100, kOverviewCeilingDb = 0;

// One picture column per overview column, from the device's left edge.
void drawOverview(WSDdev* device, const OverviewColumns& columns);
