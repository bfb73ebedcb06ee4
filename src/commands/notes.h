// The texts the window shows on the screen only (never in a picture or file): what the whole-wave
// view says, and why there is no segment.
#pragma once

#include <string>

// How to start, in the empty whole-wave view while nothing is held; else "".
std::string wholeViewNote();

// A warning while the recording held is very quiet (said beside the views, not over them); else "".
std::string quietNote();

// "" while a segment exists; else why not: nothing is held, or the recording is shorter than the
// segment length chosen.
std::string whyNoSegment();
