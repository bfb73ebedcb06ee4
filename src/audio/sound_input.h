// Records sound: signed 16-bit mono samples at 44100 Hz from the desktop's default audio input.
// Callers ask for "record so many samples" and see them arrive; the sound library stays inside
// this unit.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace sound {

// Starts recording count samples, cancelling a recording under way. False, and nothing changes,
// when there is no sound server or no input device.
bool record(long count);

// Stops recording and drops what was recorded; nothing when nothing records.
void cancelRecording();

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

// Called on the GUI thread as samples arrive, and when the recording ends.
void setRecordingCallbacks(std::function<void()> arrived, std::function<void(RecordingEnd)> ended);

// Runs the event loop until the recording has ended.
void waitUntilRecorded();

} // namespace sound
