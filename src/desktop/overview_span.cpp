/*
 * Maps between file frames and strip columns and derives new spans for zooming, panning, centring
 * and dragging. Each move returns a new span clamped to lie within the file.
 */
#include "desktop/overview_span.h"

#include <algorithm>
#include <cmath>

double StripSpan::columnOf(int64_t frame) const
{
    return count > 0 ? double(frame - first) * columns / double(count) : 0;
}

// Floor keeps columns left of the strip on frames before first.
int64_t StripSpan::frameAt(double column) const { return first + int64_t(std::floor(column * double(count) / columns)); }

StripSpan StripSpan::zoomedAbout(double factor, double x, int64_t frames, int64_t least) const
{
    const int64_t length = std::clamp<int64_t>(int64_t(std::llround(double(count) * factor)), std::min(least, frames), frames);
    // Keeps the frame under x in place: 1000 frames from 0 on 100 columns, halved about column 50,
    // become 500 from 250.
    const int64_t start = std::clamp<int64_t>(frameAt(x) - int64_t(std::llround(x * double(length) / columns)), 0, frames - length);
    return {start, length, columns};
}

StripSpan StripSpan::pannedBy(double pages, int64_t frames) const
{
    return {std::clamp<int64_t>(first + int64_t(std::llround(pages * double(count))), 0, frames - count), count, columns};
}

StripSpan StripSpan::centredOn(int64_t frame, int64_t frames) const
{
    return {std::clamp<int64_t>(frame - count / 2, 0, frames - count), count, columns};
}

StripSpan StripSpan::draggedBy(double moved, int64_t frames) const
{
    const int64_t by = int64_t(std::llround(moved * double(count) / columns));
    // Dragging right shows earlier frames.
    return {std::clamp<int64_t>(first - by, 0, frames - count), count, columns};
}
