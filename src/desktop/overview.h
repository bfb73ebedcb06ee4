// The overview: the whole of the file the held half second comes from (its envelope above a coarse
// spectrogram, a time axis, the held half second as a band), computed in the background and kept
// in the user's cache folder, shown on a strip across the window. One object, owned by the window,
// holds what it shows and follows the session; the strip (overview_strip.h) paints and turns the
// mouse into requests (a click takes the half second centred there, the band can be dragged, the
// wheel zooms down to 5 ms a column); the arithmetic between frames and columns is in
// overview_span.h. Drawn on the screen only.
#pragma once

#include "desktop/overview_strip.h"
#include "draw/overview_draw.h"

#include <cstdint>
#include <string>

class QWidget;

void installOverview();

namespace overview {

// The strip takes the width it is given: one column of the overview a pixel, computed again for a
// new width once the width has settled.
constexpr int kAxisHeight = OverviewStrip::kAxisHeight, kLeastPictureHeight = OverviewStrip::kLeastPictureHeight,
              kLeastHeight = OverviewStrip::kLeastHeight;

QWidget* strip();
// The overview's columns: the strip's width when they were asked for.
int columnCount();

// The span shown, in the file's own frames, and the file's rate (0 while nothing is shown).
struct Span {
    int64_t first = 0, count = 0;
    int rate = 0;
    int64_t frames = 0; // the whole file
};
Span span();

bool computing();
// Runs the event loop until nothing is computing (or the time is up); true when done.
bool waitUntilComputed(int milliseconds);
const OverviewColumns& columns();
// Whether the last whole-file overview came from the cache folder instead of the file.
bool fromCache();
// What the strip says over its picture ("cut short at ..."), or its placeholder; empty for none.
std::string note();

// What the keys do.
void zoom(double factor); // about the band, or the middle when there is none
void showWhole();
void showBand();          // the band in the middle, at the zoom of the moment
void pan(double pages);   // by so many widths of the strip

// The picture column where a frame of the file is shown, and back.
double columnOf(int64_t frame);
int64_t frameAt(double column);

} // namespace overview
