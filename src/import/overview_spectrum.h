// The overview's spectra: 256 frames under a periodic Hann window, through a real FFT (a complex one
// of half the length, then one pass that pulls the two halves apart). Its plan is made once and
// then only read, so any number of threads share it.
#pragma once

constexpr int kSpectrumWindow = 256;
constexpr int kSpectrumBins = kSpectrumWindow / 2; // 0 Hz up to, not including, half the rate

// power[k] = |X[k]|^2 / fullScale for k in [0, kSpectrumBins), X the transform of frames[0, 256)
// under the window: a full-scale sine at the centre of bin k reads 1 there.
void windowedPower(const double* frames, double* power);
