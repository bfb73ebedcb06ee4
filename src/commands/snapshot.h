// Writes what the window shows and what the analysis holds into a folder: the four view pictures,
// the whole window, state.txt and, when a segment exists, the two maps as CSV.
#pragma once

#include "commands/outcome.h"
#include "files/file_error.h"

#include <optional>
#include <string>

inline constexpr const char* kSnapshotFiles[] = {"whole.png", "segment.png", "power.png", "phase.png",
                                                 "window.png", "state.txt", "power.csv", "phase.csv"};

// Nothing on success, else what could not be written and why.
std::optional<FileError> writeSnapshot(const std::string& folder);

// writeSnapshot as a command: "saved 8 files in DIR", or what could not be written.
Outcome takeSnapshot(const std::string& folder);

// True when the folder holds any of a snapshot's files.
bool holdsSnapshot(const std::string& folder);

// A map's values as text: one line per frequency bin (bin 0 first, or the highest first as the
// picture shows them from the top down), one value per frame, each as "%.17g" writes it.
std::string mapValuesText(const double* map, char separator, bool highestBinFirst);
