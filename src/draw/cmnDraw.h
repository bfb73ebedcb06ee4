// The plotting functions: scales, waveforms and time-frequency maps, drawn into off-screen devices.
// Every function reads the area's WSNwidth and WSNheight for its geometry; margins are 3 % of each.
#pragma once

#include <cstdint>
#include <vector>

class WSCbase;
class WSCvdrawingArea;
class WSDmwindowDev;

// An area's size and margins: W x H pixels, plot frame from (mx, my) to (W - mx, H - my).
struct PlotFrame {
    long W, H, mx, my;
};
PlotFrame plotFrameOf(WSCbase* area);

// White picture with a vertical axis and a zero line, in the device's foreground colour.
void drawScale(WSCvdrawingArea* area, WSDmwindowDev* device);

// Black picture with light-grey axes and, when freq > 0, ticks every 1 kHz and every 5 kHz.
void drawScaleTimeFreq(WSCvdrawingArea* area, WSDmwindowDev* device, long freq);

// The samples as a polyline over the plot frame; peak reaches the frame's top.
void drawWave(WSCvdrawingArea* area, WSDmwindowDev* device, const int16_t* samples, long count, int16_t peak);

// The instruction sets the map drawing has a kernel for; every one gives the same pixels.
// drawTimeFreq() uses the fastest this processor has, unless told otherwise.
enum class MapKernel { Avx512, Avx2, Ssse3, Scalar };
std::vector<MapKernel> availableMapKernels(); // fastest first
void useMapKernel(MapKernel kind);

// A map of frames x bins finite values (bin by bin) as grey levels, bilinearly resampled, with its
// axes. A map kept as a ring is read with bin b of frame i at map[b * frames + (origin + i) mod
// frames] * factor.
void drawTimeFreq(WSCvdrawingArea* area, WSDmwindowDev* device, const double* map, long frames, long bins,
                  long origin = 0, double factor = 1.0);
