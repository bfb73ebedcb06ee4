// What holding the mouse still over a view reads off: over a waveform the sample and its value,
// over a map the time, frequency, power and phase there.
#pragma once

#include <string>

// The readout at pixel (x, y) of a drawing area, or "" where there is none (before a load,
// outside the plot frame).
std::string readoutAt(const char* areaInstanceName, int x, int y);
