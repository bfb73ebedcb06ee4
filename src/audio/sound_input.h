// Records sound: signed 16-bit mono samples at 44100 Hz from the desktop's default audio input.
// Callers ask for "record so many samples" and see them arrive, or listen without end and take
// what came; the sound library stays inside this unit.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <vector>

namespace sound {

// Starts recording count samples, cancelling a recording under way. False, and nothing changes,
// when there is no sound server or no input device.
bool record(long count);

// Stops recording (or listening) and drops what was recorded; nothing when nothing records.
void cancelRecording();

// True while recording or listening.
bool recording();

// The samples recorded so far (all of them once the recording is complete).
const std::vector<int16_t>& recordedSamples();

// How a recording ended. Only a complete one holds samples that all came from the input it
// started on: when that input goes away, the server would go on with another one (or silence).
enum class RecordingEnd {
    Complete,     // every sample is there
    Cancelled,    // cancelled, or a new recording started
    InputStopped, // the input went away, or the server did
    NoSound,      // the input gave no samples for two seconds
};

// Listens to the default input without end, for a live view: the samples are kept for
// takeArrived() as they come, in pieces of 10 ms, until cancelRecording() or until the input ends
// as a recording would (InputStopped, NoSound); ended is then called, on the GUI thread, in place
// of the recording callbacks. False, and nothing changes, without an input.
bool listenContinuously(std::function<void(RecordingEnd)> ended);

// The samples that came since the last call while listening continuously, oldest first, and when
// the oldest of them came (read from the sound server); empty when none came.
struct Arrived {
    std::vector<int16_t> samples;
    std::chrono::steady_clock::time_point since;
};
Arrived takeArrived();

// Called on the GUI thread as samples arrive, and when the recording ends.
void setRecordingCallbacks(std::function<void()> arrived, std::function<void(RecordingEnd)> ended);

// Runs the event loop until the recording has ended.
void waitUntilRecorded();

} // namespace sound
