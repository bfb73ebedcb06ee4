// Importing: any recording libsndfile or FFmpeg reads, in any rate and channel count, taken half a
// second at a time as "select WAVE" takes a file: its excerpt is loaded like a recording, named
// "NAME M:SS.mmm" after the file and the excerpt's start. "select WAVE" itself is untouched.
#pragma once

#include "import/excerpt.h"

#include <cstdint>
#include <optional>
#include <string>

enum class Page { Next, Prev, First, Last };

// The excerpt of the file at path starting at start (samples at 44.1 kHz), loaded. Nothing that
// was held changes when it cannot be: then the reason, as "cannot import NAME: WHY". An unsaved
// recording is not dropped without asking, where asking was installed (then nullopt, nothing done).
std::optional<std::string> importFile(const std::string& path, int64_t start);

// A file given by name outside the dialogs (the command line, a drop): opened as "select WAVE"
// opens it when its reader takes the file, or when there is no such file (its refusal says so);
// imported from its start otherwise. The reason when it cannot be imported.
std::optional<std::string> openOrImport(const std::string& path);

// The imported file's excerpt starting at start, or moved by a page, while the excerpt is held;
// the reason when it cannot be ("nothing is imported" when no excerpt is held).
std::optional<std::string> seekImported(int64_t start);
std::optional<std::string> pageImported(Page page);

// The excerpt held now, when the held recording is one.
const Excerpt* heldExcerpt();

// Where a page move takes an excerpt at start of a file length samples long: half a second on or
// back, kept within the file, the last page ending where the file ends.
int64_t pageStart(Page page, int64_t start, int64_t length);

// The text of the file-name label for an excerpt of the file named name: "name 2:37.500".
std::string excerptLabel(const std::string& name, int64_t start);
