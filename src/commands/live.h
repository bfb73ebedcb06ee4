// Live: the held samples are the last half second from the default audio input, renewed once
// per screen refresh. The whole-wave view shows them flowing from right to left; the slider keeps
// its place, so the segment view and both maps show the segment there in the flowing half second.
// Each renewal analyses only the frames that came since the last, as a move of the segment by the
// samples that arrived. Freezing makes what is on the screen the held recording, named
// "live HH:MM:SS", as a recording of those samples (held unsaved until saved).
#pragma once

enum class LiveStart { Live, NoInput, Kept };

// Starts live mode: stops what plays or records; an unsaved recording is not dropped without
// asking (Kept when the user keeps it). NoInput, and nothing changes, without an input.
LiveStart startLive();

// Freezes: the half second on the screen becomes the held recording. Nothing when not live.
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

// Once per built main window: loading a file or importing stops live mode first; the input
// going away freezes with what was there and says "No audio input is available".
void installLive();
