// Opening a file as the user does: "select WAVE" pressed and the path accepted in its dialog.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

void openAsIfChosen(const std::string& path);

// Loads samples as "select WAVE" loads a file of them, named name (as the file-name label will
// read): through a temporary WAV file. The held recording is replaced without asking: the caller
// asks first. The reason when the file cannot be written.
std::optional<std::string> openSamplesAs(const std::string& name, const std::vector<int16_t>& samples);

// True while openSamplesAs presses "select WAVE": the press is its own, not the user's.
bool openingSamples();
