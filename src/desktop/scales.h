// Numbers for the views, on the screen only: time along the bottom edge of the whole view and the
// segment view (over their pictures, as the notes are) and under the maps, the segment's and the
// maps' in the file's time when the half second comes from a longer recording; frequency beside the
// maps (they share their rows); a grey bar of phase in radians and one of power in dB. Each number
// stands where the readout at that pixel reads it.
#pragma once

#include <QRect>

#include <string>
#include <vector>

struct ScaleLabel {
    std::string text;
    QRect box;            // where it is drawn, in the built window's coordinates
    const char* view;     // the drawing area whose pixels it names
    bool atRow;           // true: a row of that view (frequency, or a grey level); false: a column (time)
    int at;               // that row or column, in the view's coordinates
    double value;         // what it says: ms (of the file, in file time), s, Hz, dB or radians
};

// Makes the scales; they follow what is held, the selectors and the slider at once.
void installScales();

// Puts the scales beside the views where they now are on the screen, or hides them.
void placeScales(bool shown);

// Whether the segment view's and the maps' time scales count in the file the held half second
// comes from ("1:10.250"), or in milliseconds of the half second; kept between runs.
bool fileTimeShown();
void showFileTime(bool shown);

// Where the maps' colour bars stand, beside the phase map.
QRect scalesSideColumn();

// Every number the scales show now, left to right and top to bottom within each scale.
std::vector<ScaleLabel> scaleLabels();
