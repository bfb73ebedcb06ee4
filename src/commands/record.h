// Recording: half a second from the default audio input, shown arriving on the whole-wave view
// (on the screen only), then taken exactly as a file of those samples is taken when opened, named
// "recording HH:MM:SS". The recording held (recorded or loaded) can be saved as a WAV file, and
// an unsaved recording is not dropped without asking (in the window; a script is not asked).
#pragma once

#include "files/file_error.h"

#include <optional>
#include <cstdint>
#include <string>
#include <vector>

enum class RecordResult { Recording, NoInput };

// Starts recording, stopping any playback; with no input nothing changes.
RecordResult startRecording();
void cancelRecording();
bool isRecording();
// Runs the event loop until the recording has ended; true when it was complete and is loaded.
bool waitForRecording();

// Writes the held recording as a WAV file, all or nothing; the error names path.
std::optional<FileError> saveRecording(const std::string& path);

// True when nothing unsaved would be lost, or the user agrees to lose it (asked only when asking
// was installed).
bool mayDropRecording();

// Loads samples as a recording named name (as the label will read): held, not saved, as a take
// is. False, after a message, when they cannot be kept.
bool holdAsRecording(const std::string& name, const std::vector<int16_t>& samples);

// Once per built main window. askBeforeDropping: the window asks before an unsaved recording is
// dropped by opening another file or quitting.
void installRecording(bool askBeforeDropping);
