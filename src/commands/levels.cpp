#include "commands/levels.h"

#include "analysis/analysis_core.h"
#include "state/analysis_state.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace {

constexpr double kFullScale = 32768.0;

} // namespace

double levelDbfs(double magnitude)
{
    return magnitude > 0 ? 20.0 * std::log10(magnitude / kFullScale) : -std::numeric_limits<double>::infinity();
}

std::string dbText(double db)
{
    if (std::isinf(db))
        return db < 0 ? "-inf" : "inf";
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", db);
    return std::string(text) == "-0.00" ? "0.00" : text;
}

double mapFullScale(int n)
{
    // A sine of amplitude A at bin k gives |X[k]| / n = A * (sum of the weights) / (2 n); the
    // Hamming weights 0.54 - 0.46 cos(2 pi i / (n - 1)) sum to 0.54 n - 0.46.
    return kFullScale * (0.54 * n - 0.46) / (2.0 * n);
}

double powerMapDbfs(double mapValue, int n)
{
    const double power = std::expm1(mapValue * powerMapPeak() / 255.0);
    const double fullScale = mapFullScale(n);
    return power > 0 ? 10.0 * std::log10(power / (fullScale * fullScale)) : -std::numeric_limits<double>::infinity();
}

RecordingLevels recordingLevels()
{
    // Worked out once per recording: the screen's notes ask after every change of the window.
    static uint64_t workedOutFor = ~uint64_t(0);
    static RecordingLevels levels{};
    if (workedOutFor != recordingGeneration) {
        long peak = 0;
        double energy = 0;
        for (long i = 0; i < maxsize; ++i) {
            peak = std::max(peak, std::labs(long(siii[i])));
            energy += double(siii[i]) * double(siii[i]);
        }
        levels = {levelDbfs(double(peak)), levelDbfs(maxsize > 0 ? std::sqrt(energy / double(maxsize)) : 0.0)};
        workedOutFor = recordingGeneration;
    }
    return levels;
}
