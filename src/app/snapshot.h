// Writes what the window shows and what the analysis holds into a folder: the four view pictures,
// the whole window, state.txt and, when a segment exists, the two maps as CSV.
#pragma once

#include <string>

// Returns an empty string on success, else what could not be written.
std::string writeSnapshot(const std::string& folder);
