// Plays sound: signed 16-bit mono samples at 44100 Hz, sent unchanged to the desktop's sound
// server. Callers ask for "play these samples" and learn how far playback has got; the sound
// library stays inside this unit.
#pragma once

#include <cstdint>
#include <functional>

namespace sound {

// Starts playing a copy of the samples, stopping whatever was playing. False, and nothing
// changes, when there is no sound server or no output device.
bool play(const int16_t* samples, long count);

// Stops playback at once; nothing when nothing plays.
void stop();

bool playing();

// The sample being heard, counted from the start of what is playing (from the sink's processed
// time); 0 when nothing plays.
long sampleHeard();

// Runs the event loop until the sound has been played to its end (the sink has drained and gone
// idle) or playback stopped.
void waitUntilPlayed();

// How playback ended: played to its end or stopped; cut off because the output device went away
// (unplugged, or removed from the server) while the server stayed; or because the server went away.
enum class PlayEnd { Ended, DeviceGone, ServerGone };

// Called on the GUI thread whenever playback ends.
void setEndCallback(std::function<void(PlayEnd how)> callback);

// Microseconds from the last play() call to the moment the sink first took samples; -1 before it
// has (for the benchmarks).
long long startLatencyMicros();

} // namespace sound
