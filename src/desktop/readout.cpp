/*
 * Turns a pixel of a drawing area into text telling what is plotted there. readoutAt finds the
 * view by name and passes the pixel to the wave or the map arithmetic, which undoes the scaling of
 * the plot inside its margins. The values come from the shared analysis state, whose pointers are
 * tested first, and an empty string means that there is nothing to read.
 */
#include "desktop/readout.h"

#include "analysis/analysis_core.h"
#include "commands/levels.h"
#include "draw/cmnDraw.h"
#include "procs/proc_common.h"
#include "state/analysis_state.h"
#include "toolkit/ws.h"
#include "window/views.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

std::string format(const char* pattern, auto... values)
{
    char text[200];
    std::snprintf(text, sizeof text, pattern, values...);
    return text;
}

// Sample under column x of a wave view showing count samples, or -1.
long sampleUnder(const PlotFrame& f, int x, long count)
{
    if (x < f.mx || x > f.W - f.mx || count <= 0)
        return -1;
    // With 500 columns between the margins and 8000 samples, column 10 reads sample 160. The pixel
    // on the right margin would give count itself, one past the end, hence the test below.
    const long k = long(double(x - f.mx) * double(count) / double(f.W - 2 * f.mx));
    return k < count ? k : -1;
}

std::string waveReadout(long index, int16_t value)
{
    return format("sample %ld\nvalue %d\nlevel %s dBFS", index, int(value), dbText(levelDbfs(std::abs(double(value)))).c_str());
}

std::string mapReadout(const PlotFrame& f, int x, int y)
{
    settleMaps();
    if (!seliii || !resultPow || !resultPhs || sampleFreq <= 0)
        return {};
    const long P = f.W - 2 * f.mx, Q = f.H - 2 * f.my;
    // Rows are counted upwards from the bottom of the plot, where bin 0 lies.
    const long u = x - f.mx, v = f.H - f.my - y;
    if (u < 0 || u >= P || v < 0 || v >= Q)
        return {};
    const long frames = long(selsize) - selFreqSize, bins = selFreqSize / 2;
    const long frame = std::min(frames - 1, long(double(u) * double(frames) / double(P)));
    const long bin = std::min(bins - 1, long(double(v) * double(bins) / double(Q)));
    const long sample = sliderPosition() + frame;
    // The map holds one row of frames for each bin. Phase is stored with 128 as zero, so 192 reads
    // as half of kPhaseMapPi and 0 as minus the whole.
    const double phaseRadians = (resultPhs[bin * frames + frame] - 128.0) * kPhaseMapPi / 128.0;
    const double power = resultPow[bin * frames + frame];
    return format("time %ld samples (%.2f ms)\nfrequency %.1f Hz\npower %.2f of 255 (%s dB)\nphase %.3f rad", sample,
                  1000.0 * double(sample) / sampleFreq, double(bin) * sampleFreq / selFreqSize, power,
                  dbText(powerMapDbfs(power, selFreqSize)).c_str(), phaseRadians);
}

} // namespace

std::string readoutAt(const char* areaInstanceName, int x, int y)
{
    const View* view = viewNamed(areaInstanceName);
    if (!view || !*view->area || !siii)
        return {};
    const PlotFrame f = plotFrameOf(*view->area);
    if (y < f.my || y > f.H - f.my)
        return {};
    switch (view->shows) {
    case ViewShows::WholeWave: {
        const long k = sampleUnder(f, x, maxsize);
        return k < 0 ? std::string() : waveReadout(k, siii[k]);
    }
    case ViewShows::SegmentWave: {
        const long k = seliii ? sampleUnder(f, x, selsize) : -1;
        // The value is read by its place in the segment, but the number told counts from the
        // recording's start: place 25 with the slider at 4000 is sample 4025.
        return k < 0 ? std::string() : waveReadout(sliderPosition() + k, seliii[k]);
    }
    case ViewShows::PowerMap:
    case ViewShows::PhaseMap:
        break;
    }
    return mapReadout(f, x, y);
}
