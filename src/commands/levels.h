// Levels in decibels relative to full scale (a 16-bit sample's 32768), for the readouts, the
// file-name label's tooltip and the note on a very quiet recording. The pictures keep their own
// scaling, to the recording's peak.
#pragma once

#include <string>

// 20 log10(magnitude / 32768); minus infinity at 0.
double levelDbfs(double magnitude);

// A level as the window writes it: "-3.01", "0.00" (never "-0.00"), "-inf".
std::string dbText(double db);

// |X[k]| / n of a full-scale sine at its own bin k, in a Hamming-weighted frame of n samples: the
// power map's 0 dB is its square.
double mapFullScale(int n);

// A power map value as a level relative to full scale: 0 dB is the power a full-scale sine gives at
// its own bin (Hamming-weighted frame of n samples, spectrum divided by n). From the last analysis.
double powerMapDbfs(double mapValue, int n);

struct RecordingLevels {
    double peakDbfs;
    double rmsDbfs;
};

// Of the recording held; both minus infinity without one.
RecordingLevels recordingLevels();

// A peak below this is very quiet: the views, scaled to the peak, would make it look loud.
inline constexpr double kQuietBelowDbfs = -40.0;
