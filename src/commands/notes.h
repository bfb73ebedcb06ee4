// The texts the window shows on the screen only (never in a picture or file): what the whole-wave
// view says, and why there is no segment.
#pragma once

#include <string>

// How to start while nothing is held; a warning while the recording held is very quiet; else "".
std::string wholeViewNote();

// "" while a segment exists; else why not: nothing is held, or the recording is shorter than the
// segment length chosen.
std::string whyNoSegment();
