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

// Called on the GUI thread as samples arrive, and when the recording ends: complete (all samples
// are there) or not (cancelled, or the server went away).
void setRecordingCallbacks(std::function<void()> arrived, std::function<void(bool complete)> ended);

// Runs the event loop until the recording has ended.
void waitUntilRecorded();

} // namespace sound
