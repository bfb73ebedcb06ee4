// What the command line asks for: qelm [FILE] | qelm --batch SCRIPT | --help | --version.
#pragma once

#include <string>
#include <vector>

struct CommandLine {
    enum class Mode { Window, Batch, Help, Version, Error } mode = Mode::Window;
    std::string file;    // Window: the recording to open, if any
    std::string script;  // Batch: the script's path, or "-" for standard input
    std::string problem; // Error: what is wrong
};

CommandLine parseCommandLine(const std::vector<std::string>& arguments);

extern const char* const kUsage;
