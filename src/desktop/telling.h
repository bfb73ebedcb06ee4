// What a command did or why it could not, as the window says it: a note at its foot, or a
// message for what the user must read before going on.
#pragma once

#include "commands/outcome.h"

void tell(const Outcome& outcome);
