#include "import/overview_spectrum.h"

#include <cmath>

namespace {

constexpr int kHalf = kSpectrumWindow / 2; // the complex transform's length

struct Plan {
    double window[kSpectrumWindow];
    int bitrev[kHalf];
    // The butterflies' factors, stage by stage: those of the stage joining halves of h points are
    // entries [h, 2h), e^(-2 pi i j / 2h) for j < h, so that each stage reads them in a row.
    double stageRe[kHalf], stageIm[kHalf];
    double splitRe[kHalf], splitIm[kHalf]; // e^(-2 pi i k / 256)
    double fullScale;

    Plan()
    {
        const double pi = std::acos(-1.0);
        double sum = 0;
        for (int i = 0; i < kSpectrumWindow; ++i) {
            window[i] = 0.5 - 0.5 * std::cos(2 * pi * i / kSpectrumWindow);
            sum += window[i];
        }
        fullScale = sum * sum / 4;
        int bits = 0;
        while ((1 << bits) < kHalf)
            ++bits;
        for (int i = 0; i < kHalf; ++i) {
            int reversed = 0;
            for (int b = 0; b < bits; ++b)
                reversed |= ((i >> b) & 1) << (bits - 1 - b);
            bitrev[i] = reversed;
        }
        stageRe[0] = 1;
        stageIm[0] = 0;
        for (int h = 1; h < kHalf; h *= 2)
            for (int j = 0; j < h; ++j) {
                stageRe[h + j] = std::cos(pi * j / h);
                stageIm[h + j] = -std::sin(pi * j / h);
            }
        for (int k = 0; k < kHalf; ++k) {
            splitRe[k] = std::cos(2 * pi * k / kSpectrumWindow);
            splitIm[k] = -std::sin(2 * pi * k / kSpectrumWindow);
        }
    }
};

const Plan& plan()
{
    static const Plan made;
    return made;
}

} // namespace

void windowedPower(const double* frames, double* power)
{
    const Plan& p = plan();
    // The even frames as real parts, the odd ones as imaginary parts, in bit-reversed order.
    double re[kHalf], im[kHalf];
    for (int i = 0; i < kHalf; ++i) {
        re[p.bitrev[i]] = frames[2 * i] * p.window[2 * i];
        im[p.bitrev[i]] = frames[2 * i + 1] * p.window[2 * i + 1];
    }
    for (int h = 1; h < kHalf; h *= 2)
        for (int s = 0; s < kHalf; s += 2 * h)
            for (int j = 0; j < h; ++j) {
                const double wr = p.stageRe[h + j], wi = p.stageIm[h + j];
                const double br = re[s + h + j], bi = im[s + h + j];
                const double tr = wr * br - wi * bi, ti = wr * bi + wi * br;
                re[s + h + j] = re[s + j] - tr;
                im[s + h + j] = im[s + j] - ti;
                re[s + j] += tr;
                im[s + j] += ti;
            }
    // Z[k] = E[k] + i O[k], E and O the transforms of the even and odd frames; then
    // X[k] = E[k] + e^(-2 pi i k / 256) O[k].
    for (int k = 0; k < kHalf; ++k) {
        const int m = (kHalf - k) % kHalf;
        const double a = re[k], b = im[k], c = re[m], d = im[m];
        const double evenRe = (a + c) / 2, evenIm = (b - d) / 2;
        const double oddRe = (b + d) / 2, oddIm = (c - a) / 2;
        const double xr = evenRe + p.splitRe[k] * oddRe - p.splitIm[k] * oddIm;
        const double xi = evenIm + p.splitRe[k] * oddIm + p.splitIm[k] * oddRe;
        power[k] = (xr * xr + xi * xi) / p.fullScale;
    }
}
