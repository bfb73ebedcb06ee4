// Live: the held samples are the last half second from the default audio input, renewed once
// per screen refresh. The whole-wave view shows them flowing from right to left; the slider keeps
// its place, so the segment view and both maps show the segment there in the flowing half second.
// Each renewal analyses only the frames that came since the last, as a move of the segment by the
// samples that arrived. Freezing hands what is on the screen, named "live HH:MM:SS", to whoever
// installed live mode, to be held as a recording of those samples.
#pragma once

#include "state/analysis_state.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

enum class LiveStart { Live, NoInput };

// Starts live mode: stops what plays or records. NoInput, and nothing changes, without an input.
// What was held is replaced without asking: the caller asks first.
LiveStart startLive();

// Freezes: the half second on the screen is handed on to be held. Nothing when not live.
void freezeLive();

// Ends live mode without keeping anything (a file is being loaded).
void stopLive();

bool isLive();

// Runs the event loop for that long, or until live mode ends (the input went away).
void waitWhileLive(long milliseconds);

// What live mode did since it started: renewals of the views and maps, the seconds it ran, and the
// longest time from a sample's arrival from the sound server to the maps that include it.
struct LiveFigures {
    long renewals = 0;
    double seconds = 0;
    double worstLatencyMs = 0;
};
LiveFigures liveFigures();

// Live mode keeps the last two minutes of what came, counted from its start.
constexpr int64_t kKeptLiveSamples = 120 * kSampleRate;
// The samples that came since live mode started: the kept sound ends there.
int64_t liveSamplesTaken();
// Samples [from, from + count) of what came (from the start of live mode), when they are still kept.
bool keptLiveSamples(int64_t from, long count, std::vector<int16_t>& out);
// All that is kept, oldest first.
std::vector<int16_t> keptLiveSound();

// Once per built main window: frozen is given the name and samples of every freeze; the input
// going away freezes with what was there and says "No audio input is available".
void installLive(std::function<void(const std::string& name, const std::vector<int16_t>& samples)> frozen);
