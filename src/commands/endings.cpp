/*
 * Keeps one replaceable callback for late endings; with none set, an outcome told here is dropped.
 */
#include "commands/endings.h"

#include <utility>

namespace {

EndingTeller& teller()
{
    static EndingTeller current;
    return current;
}

} // namespace

EndingTeller setEndingTeller(EndingTeller next) { return std::exchange(teller(), std::move(next)); }

void tellEnding(const Outcome& outcome)
{
    if (teller())
        teller()(outcome);
}
