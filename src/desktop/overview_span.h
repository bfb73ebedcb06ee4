// The span of a file the overview strip shows, and the arithmetic between the file's frames and
// the strip's columns. Column c starts at frame first + c * count / columns, as the overview's
// columns are cut.
#pragma once

#include <cstdint>

struct StripSpan {
    int64_t first = 0, count = 0; // frames of the file, at its own rate
    int columns = 1;

    // The column (fractional) where a frame is shown, and the first frame a column shows.
    double columnOf(int64_t frame) const;
    int64_t frameAt(double column) const;

    // factor times as long (below 1: shorter), the frame under column x staying where it is; within
    // a file of `frames`, and no shorter than `least` frames.
    StripSpan zoomedAbout(double factor, double x, int64_t frames, int64_t least) const;
    // Moved by so many of its own lengths, within the file.
    StripSpan pannedBy(double pages, int64_t frames) const;
    // As long as it is, with frame in its middle, within the file.
    StripSpan centredOn(int64_t frame, int64_t frames) const;
    // Dragged by so many columns (the picture follows the mouse), within the file.
    StripSpan draggedBy(double columns, int64_t frames) const;
};
