// Recording: half a second from the default audio input, shown arriving on the whole-wave view
// (on the screen only); a complete take is handed to whoever installed the recording, named
// "recording HH:MM:SS". The recording held can be written as a WAV file.
#pragma once

#include "files/file_error.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

enum class RecordResult { Recording, NoInput };

// Starts recording, stopping any playback; with no input nothing changes.
RecordResult startRecording();
void cancelRecording();
bool isRecording();
// Runs the event loop until the recording has ended; true when it was complete and taken.
bool waitForRecording();

// Writes the recording held as a WAV file, all or nothing; the error names path.
std::optional<FileError> writeRecording(const std::string& path);
// Any samples, written so.
std::optional<FileError> writeWaveFile(const std::string& path, const int16_t* samples, long count);

// Once per built main window: taken is given every complete take (its name and samples) and
// answers whether it was kept; a take that ends otherwise is said in a message.
void installRecording(std::function<bool(const std::string& name, const std::vector<int16_t>& samples)> taken);
