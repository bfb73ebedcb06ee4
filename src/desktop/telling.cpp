#include "desktop/telling.h"

#include "procs/dialogs.h"
#include "toolkit/ws.h"
#include "window/newwin000.h"

#include <cctype>

namespace {

// Commands say what happened as a script prints it; the window starts it as a sentence.
std::string sentence(std::string text)
{
    if (!text.empty())
        text[0] = char(std::toupper(static_cast<unsigned char>(text[0])));
    return text;
}

} // namespace

void tell(const Outcome& outcome)
{
    switch (outcome.kind) {
    case Outcome::Kind::Done:
    case Outcome::Kind::Nothing:
        if (!outcome.text.empty())
            newwin000->showNote(sentence(outcome.text));
        break;
    case Outcome::Kind::Refused:
    case Outcome::Kind::Failed:
        showMessageBesideWindow(sentence(outcome.text));
        break;
    case Outcome::Kind::Kept:
        break;
    }
}
