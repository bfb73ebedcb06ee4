// Importing from the window: Ctrl+I chooses any sound file; Ctrl+PageDown/PageUp move the excerpt
// by half a second, Ctrl+Home/End go to the file's start and end. After "select WAVE" refuses a
// file that is there, a note offers Ctrl+I for it, and Ctrl+I's dialog starts on it.
#pragma once

#include "commands/import.h"

#include <optional>
#include <string>

void importFromKey();
void pageFromKey(Page page);
// Ctrl+J: asks for a time and takes the half second from there, as seek does; a time past the
// end, or text that is not a time, gets a note and changes nothing.
void goToTimeFromKey();

// Opens a file given outside the dialogs (a drop, the command line) as openOrImport does, or
// imports it from start when one is given; any failure is told in the message dialog.
void openOrImportFromWindow(const std::string& path, std::optional<int64_t> start = std::nullopt);

// Imports as session::importFile does, the file opened and read on a thread of its own: the
// window answers meanwhile, and what is held changes when the excerpt is there. A newer import
// asked for before then takes the older one's place. orSelectWave: a file "select WAVE" takes
// (or that is not there) is opened by it instead, as openOrImport does.
void importInBackground(const std::string& path, int64_t start, bool orSelectWave = false);
// True while an import asked for from the window is being read.
bool importing();

// What the file-name label's tooltip adds for an excerpt: the file's format and its clipping.
std::string excerptTooltip();

// Once per built main window.
void installImporting();
