// Inside the sound unit: running the event loop until something has happened, so that batch mode,
// which has no loop of its own, can wait for the sound library's work.
#pragma once

#include <functional>

namespace sound {

// Runs the event loop for as long as busy() is true, looking every 5 ms.
void runEventLoopWhile(const std::function<bool()>& busy);

} // namespace sound
