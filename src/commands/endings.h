// What ends on its own, later than the key or line that began it (the sound server or a device
// going away, the input stopping), said as an outcome through the front-end's one teller: the
// window's note or message, or a script's line. Commands never show anything themselves.
#pragma once

#include "commands/outcome.h"

#include <functional>

using EndingTeller = std::function<void(const Outcome&)>;

// The teller from now on; returns the one it replaces, which a front-end that comes and goes (a
// script run inside the window) puts back.
EndingTeller setEndingTeller(EndingTeller teller);

// Tells the outcome; nothing when no front-end listens.
void tellEnding(const Outcome& outcome);
