// The short-time Fourier analysis of the current segment into the power and phase maps.
#pragma once

struct MapSize {
    long frames; // N = selsize - selFreqSize
    long bins;   // B = selFreqSize / 2
};

// Runs on the analysis state: seliii holds the segment and the six arrays exist (the caller checked).
// Fills resultPow (ln(1 + power) scaled to a largest value of 255) and resultPhs (phase * 128 / 3.14 + 128).
MapSize analyseSegment();
