// The short-time Fourier analysis of the current segment into the power and phase maps.
#pragma once

#include <vector>

struct MapSize {
    long frames; // N = selsize - selFreqSize
    long bins;   // B = selFreqSize / 2
};

// Runs on the analysis state: seliii holds the segment and the six arrays exist (the caller checked).
// Fills resultPow (ln(1 + power) scaled to a largest value of 255) and resultPhs (phase * 128 / 3.14 + 128).
// When the segment has only moved since the last analysis (same sizes, same arrays), the frames the
// two share are taken over from it, with the same bits as made anew.
MapSize analyseSegment();

// The same analysis for the screen alone: resultPow and resultPhs are left as they were until
// settleMaps(), and the maps are drawn from the rings below. Live sound uses it: writing both
// maps in full at every renewal would cost more than making the new frames.
MapSize analyseSegmentForScreen();
void settleMaps(); // resultPow and resultPhs brought up to the last analysis; cheap when they are

// A map as the last analysis keeps it: bin b of frame i is values[b * frames + (origin + i) mod
// frames] * factor, with the same bits as resultPow's or resultPhs's value.
struct MapRing {
    const double* values;
    long frames, bins, origin;
    double factor;
};
MapRing powerMapRing();
MapRing phaseMapRing();

// The largest ln(1 + power) of the last analysis: resultPow's 255 stands for it, so a map value m is
// ln(1 + power) = m * powerMapPeak() / 255. 0 before any analysis.
double powerMapPeak();

// The instruction sets the analysis has a kernel for. analyseSegment() takes the fastest one the
// processor has; all of them give the same maps, which the tests check.
enum class AnalysisKernel { Avx512, Avx2, Sse2 };
std::vector<AnalysisKernel> availableAnalysisKernels(); // fastest first
MapSize analyseSegmentWith(AnalysisKernel kind);        // always the whole analysis
