// The analysis as a plain transcription of its definition, frame by frame with the scalar kernel:
// the reference the fast analysis must agree with. Same inputs and outputs as analyseSegment().
#pragma once

#include "analysis/analysis_core.h"
#include "analysis/fft.h"
#include "state/analysis_state.h"

inline MapSize referenceAnalysis()
{
    const int n = selFreqSize;
    const long frames = long(selsize) - n;
    long bins = n / 2;
    for (long i = 0; i < frames; ++i) {
        for (int j = 0; j < n; ++j) {
            selRe[j] = seliii[i + j];
            selIm[j] = 0;
        }
        WindowFunction(selRe, n, kHamming);
        fft(selRe, selIm, n, 0);
        PowAndPhs(selRe, selIm, power, phase, n, &bins);
        logPlus1(power, bins);
        for (long j = 0; j < bins; ++j) {
            resultPow[j * frames + i] = power[j];
            resultPhs[j * frames + i] = phase[j];
        }
    }
    const long used = frames * bins;
    const double peak = findMax(resultPow, used);
    for (long k = 0; k < used; ++k) {
        resultPow[k] = peak == 0 ? 0.0 : resultPow[k] * 255.0 / peak;
        resultPhs[k] = resultPhs[k] * 128.0 / 3.14 + 128.0;
    }
    return {frames, bins};
}
