// Loading: a file through "select WAVE" as the user chooses it, or samples straight in.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Presses "select WAVE" and answers its dialog with chosen (nullopt: the dialog is cancelled).
void pressSelectWave(const std::optional<std::string>& chosen);

// Loads samples as "select WAVE" loads a file of them once it is read, named name on the file-name
// label: no file, no dialog. What was held is replaced without asking: the caller asks first.
void loadSamples(const std::string& name, const std::vector<int16_t>& samples);
