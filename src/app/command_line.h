// What the command line asks for: qelm [--start SECONDS] [FILE] | qelm --batch SCRIPT |
// qelm --overviews LIST OUTDIR [--shard I/N | --merge] | --help | --version.
#pragma once

#include "batch/corpus_run.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct CommandLine {
    enum class Mode { Window, Batch, Overviews, Help, Version, Error } mode = Mode::Window;
    std::string file;    // Window: the recording to open, if any
    std::optional<int64_t> start; // Window: --start, in samples at 44.1 kHz: the file is imported from there
    std::string script;  // Batch: the script's path, or "-" for standard input
    CorpusRun corpus;    // Overviews
    std::string problem; // Error: what is wrong
};

CommandLine parseCommandLine(const std::vector<std::string>& arguments);

extern const std::string kUsage;
