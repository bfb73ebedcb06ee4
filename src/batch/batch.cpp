/*
 * Drives the program from a script, one line at a time, through the same session calls and widgets
 * that the window uses. Each line is split into a verb and its argument, the verb is looked up in
 * a table that also says what argument it takes, and its handler does the work. A handler that
 * gives back a Failure ends the script with that status, while notes and dialog messages go to the
 * output and the script goes on. Playing, recording and live lines wait for their end, so the next
 * line starts from a settled state.
 */
#include "batch/batch.h"

#include "audio/sound_output.h"
#include "batch/script_reader.h"
#include "commands/endings.h"
#include "commands/live.h"
#include "commands/overview_output.h"
#include "commands/snapshot.h"
#include "import/time_text.h"
#include "procs/dialogs.h"
#include "session/session.h"
#include "toolkit/ws.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <optional>
#include <ostream>

namespace {

// The status becomes the result of runBatchScript(), which puts the script's name and line number
// before the reason.
struct Failure {
    int status;
    std::string reason;
};

std::string escapeControls(const std::string& text);

// A command's outcome as a script line's: a refusal ends the script with status 2, a file that
// could not be written with status 1; everything else goes on.
std::optional<Failure> failureOf(const Outcome& outcome)
{
    switch (outcome.kind) {
    case Outcome::Kind::Refused:
        return Failure{2, escapeControls(outcome.text)};
    case Outcome::Kind::Failed:
        return Failure{1, escapeControls(outcome.text)};
    case Outcome::Kind::Done:
    case Outcome::Kind::Kept:
    case Outcome::Kind::Nothing:
        break;
    }
    return std::nullopt;
}

// Script text quoted in a message: control bytes are shown as \xNN, so they cannot act on a terminal.
std::string escapeControls(const std::string& text)
{
    std::string shown;
    for (const char c : text) {
        // Where char is signed, a byte from 0x80 up would be negative and pass for a control byte.
        // As unsigned, the bytes of UTF-8 letters go through unchanged.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f) {
            // Room for the four characters of an escape such as \x1b and the closing null.
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
            shown += escaped;
        } else {
            shown += c;
        }
    }
    return shown;
}

// The class name and the cast both come from T, so a lookup cannot ask for one class and cast to
// another. Callers check the result for null.
template <class T>
T* widget(const char* instanceName)
{
    return WSGFcast<T>(WSGIappObjectList()->getInstance(T::kClassName, instanceName));
}

void press(const char* instanceName)
{
    // A button that is not found leaves the line without effect, and the script goes on.
    if (WSCvbtn* button = widget<WSCvbtn>(instanceName))
        button->execProcedure(WSEV_ACTIVATE);
}

// Any integer, however many digits: one beyond the range of long is kept at its end, as the slider
// keeps every position within its own range.
std::optional<long> parsePosition(const std::string& text)
{
    // Empty text and a sign alone have no digits and are refused just below.
    std::size_t at = text[0] == '-' || text[0] == '+' ? 1 : 0;
    if (at == text.size())
        return std::nullopt;
    const bool negative = text[0] == '-';
    long value = 0;
    for (; at < text.size(); ++at) {
        if (text[at] < '0' || text[at] > '9')
            return std::nullopt;
        const int digit = text[at] - '0';
        // A negative number is built downwards, since LONG_MIN has no positive counterpart: "-12"
        // goes 0, -1, -12. The limit is compared before multiplying, so nothing overflows, and a
        // value once at its end stays there for the remaining digits, which are still checked.
        if (negative)
            value = value < (LONG_MIN + digit) / 10 ? LONG_MIN : value * 10 - digit;
        else
            value = value > (LONG_MAX - digit) / 10 ? LONG_MAX : value * 10 + digit;
    }
    return value;
}

std::optional<Failure> choose(const char* instanceName, const std::string& text)
{
    WSCcomboBox* combo = widget<WSCcomboBox>(instanceName);
    // A selector that is not found fails with the same message as an item it does not have.
    if (!combo || !combo->userChoose(text))
        return Failure{2, "'" + escapeControls(text) + "' is not one of the selector's items"};
    return std::nullopt;
}

// What follows a verb: nothing; a word (trailing blanks dropped); or a path, the rest of the line
// as it is, spaces and all.
enum class Argument { None, Word, Path };

// While it lives, a BatchRun answers the program's dialogs and receives the endings that the
// window would otherwise show, so there should be one at a time, for the length of one script.
class BatchRun {
public:
    explicit BatchRun(std::ostream& out) : out_(out)
    {
        // No dialog waits for a person: a file is chosen only by the line that names it.
        WSGFsetDialogAnswers([](const WSCfileSelect&) { return std::optional<std::string>(); },
                             [this](const WSCmessageDialog& dialog) {
                                 out_ << "message (" << dialog.getProperty(WSNx).getString() << ','
                                      << dialog.getProperty(WSNy).getString()
                                      << "): " << dialog.getProperty(WSNlabelString).getString() << '\n';
                             });
        // What ends on its own while the script runs is a message, as the window shows it.
        windowsTeller_ = setEndingTeller([](const Outcome& outcome) { showMessageBesideWindow(outcome.text); });
    }
    ~BatchRun()
    {
        // The message answer holds this object's address, so it has to be taken out before the
        // object goes.
        WSGFsetDialogAnswers(nullptr, nullptr);
        setEndingTeller(std::move(windowsTeller_));
    }
    // A copy would put the teller back a second time, and the dialog answers would still point at
    // the first object.
    BatchRun(const BatchRun&) = delete;
    BatchRun& operator=(const BatchRun&) = delete;

    // One line's verb and the rest of the line after the blanks that follow the verb.
    std::optional<Failure> perform(const std::string& verbName, std::string argument)
    {
        const Verb* verb = findVerb(verbName);
        if (!verb)
            return Failure{2, "unknown action '" + escapeControls(verbName) + "'"};
        // For "next  " the last other character is at 3, so all from 4 on is erased. With nothing
        // but blanks the search gives npos, and adding 1 wraps to 0, which empties the text.
        if (verb->argument != Argument::Path)
            argument.erase(argument.find_last_not_of(" \t") + 1);
        // This holds for paths too: performLine() skips the blanks after the verb, so a path of
        // blanks alone arrives empty.
        if (verb->argument != Argument::None && argument.empty())
            return Failure{2, "'" + verbName + "' needs an argument"};
        if (verb->argument == Argument::None && !argument.empty())
            return Failure{2, "'" + verbName + "' takes no argument"};
        if (std::optional<Failure> failure = (this->*verb->handler)(argument))
            return failure;
        // Each line's output is out before the next line starts, which matters when that one plays
        // or records for a while. After a failure runBatchScript() flushes instead.
        out_.flush();
        return std::nullopt;
    }

private:
    using Handler = std::optional<Failure> (BatchRun::*)(const std::string& argument);
    struct Verb {
        const char* name;
        Argument argument;
        Handler handler;
    };
    static const Verb kVerbs[];
    static const Verb* findVerb(const std::string& name);

    std::optional<Failure> open(const std::string& path)
    {
        session::open(path);
        return std::nullopt;
    }

    std::optional<Failure> cancel(const std::string&)
    {
        // The same session call as for open, with no path in place of a chosen one.
        session::open(std::nullopt);
        return std::nullopt;
    }

    // Begins at the start of the file, whereas channel() imports again from the position already
    // held.
    std::optional<Failure> importPath(const std::string& path) { return failureOf(session::importFile(path, 0)); }

    std::optional<Failure> seek(const std::string& text)
    {
        // The result counts samples, not seconds, and is handed on as the new start.
        const std::optional<int64_t> start = parseSeconds(text);
        if (!start)
            return Failure{2, "'" + escapeControls(text) + "' is not a time in seconds"};
        return failureOf(session::seek(*start));
    }

    std::optional<Failure> page(const std::string& which)
    {
        static const struct {
            const char* word;
            Page page;
        } kPages[] = {{"next", Page::Next}, {"prev", Page::Prev}, {"first", Page::First}, {"last", Page::Last}};
        // A page past either end goes on, and says so.
        for (const auto& known : kPages)
            if (which == known.word) {
                const Outcome outcome = session::page(known.page);
                if (outcome.kind == Outcome::Kind::Nothing)
                    out_ << "note: " << escapeControls(outcome.text) << '\n';
                return failureOf(outcome);
            }
        return Failure{2, "'" + escapeControls(which) + "' is not 'next', 'prev', 'first' or 'last'"};
    }

    // What imports analyse: "mix", or a channel by its number (1 is the first, the left).
    std::optional<Failure> channel(const std::string& which)
    {
        // -1 stands for the mix. Scripts count channels from 1 and the session from 0, so "2"
        // becomes 1.
        int channel = -1;
        if (which != "mix") {
            const std::optional<long> number = parsePosition(which);
            if (!number || *number < 1 || *number > 64)
                return Failure{2, "'" + escapeControls(which) + "' is not 'mix' or a channel's number, 1 to 64"};
            channel = int(*number - 1);
        }
        // Set before anything is imported again, and kept for later imports even when no imported
        // file is held now.
        session::analyseChannel(channel);
        // A copy, because the import below may change what the session holds while the old path
        // and start are still in use.
        const Held held = session::held();
        if (held.source != Source::ImportedFile)
            return std::nullopt;
        const Outcome outcome = session::importFile(held.path, held.start);
        // The import can succeed without the channel asked for: "channel 3" on a file of two asks
        // for 2, the session then holds another value, and the note says that the mix is analysed.
        if (outcome.carriedOut() && session::held().channel != channel)
            out_ << "note: " << escapeControls(baseName(held.path)) << " has " << held.format.channels
                 << (held.format.channels == 1 ? " channel" : " channels") << ": the mix is analysed\n";
        return failureOf(outcome);
    }

    std::optional<Failure> segment(const std::string& item) { return choose("newcomb_000", item); }
    std::optional<Failure> frame(const std::string& item) { return choose("newcomb_001", item); }

    std::optional<Failure> drag(const std::string& text)
    {
        // A number too large for long is no error here, as it arrives at the end of the range.
        // Only text that is not an integer is refused.
        const std::optional<long> position = parsePosition(text);
        if (!position)
            return Failure{2, "'" + escapeControls(text) + "' is not a slider position"};
        if (WSCvslider* slider = widget<WSCvslider>("newvsli_000"))
            slider->userMoveTo(*position, false);
        return std::nullopt;
    }

    // Kept apart from drag, so a script can move the slider several times before its activate
    // procedure runs once.
    std::optional<Failure> release(const std::string&)
    {
        if (WSCvslider* slider = widget<WSCvslider>("newvsli_000"))
            slider->execProcedure(WSEV_ACTIVATE);
        return std::nullopt;
    }

    std::optional<Failure> back(const std::string&)
    {
        press("newvbtn_001");
        return std::nullopt;
    }

    std::optional<Failure> forw(const std::string&)
    {
        press("newvbtn_002");
        return std::nullopt;
    }

    std::optional<Failure> play(const std::string& what)
    {
        if (what != "segment" && what != "whole")
            return Failure{2, "'" + escapeControls(what) + "' is not 'segment' or 'whole'"};
        const Outcome outcome = session::play(what == "whole" ? PlayWhat::Whole : PlayWhat::Segment);
        // Waits only for sound that did start. The wait runs the event loop, which the poll needs
        // to notice the end.
        if (outcome.carriedOut())
            sound::waitUntilPlayed();
        return failureOf(outcome);
    }

    std::optional<Failure> record(const std::string&)
    {
        if (std::optional<Failure> failure = failureOf(session::record()))
            return failure;
        // The start succeeded, but the recording can still be cancelled or lose its input. Later
        // lines would then work on sound that is not there, so the script ends.
        if (!session::waitForRecording())
            return Failure{2, "the recording ended before it was complete"};
        return std::nullopt;
    }

    // Live for that long with the window off the screen, then frozen; one line of figures.
    std::optional<Failure> liveFor(const std::string& text)
    {
        const std::optional<int64_t> samples = parseSeconds(text);
        if (!samples)
            return Failure{2, "'" + escapeControls(text) + "' is not a time in seconds"};
        if (std::optional<Failure> failure = failureOf(session::startLive()))
            return failure;
        // From samples to milliseconds, multiplying first so that parts of a second survive the
        // whole-number division: half a second of samples gives 500.
        waitWhileLive(long(*samples * 1000 / kSampleRate));
        const LiveFigures figures = liveFigures();
        session::freeze();
        char line[160];
        std::snprintf(line, sizeof line, "live: %ld renewals in %.2f s, sound to maps at most %.0f ms\n", figures.renewals,
                      figures.seconds, figures.worstLatencyMs);
        out_ << line;
        return std::nullopt;
    }

    std::optional<Failure> save(const std::string& path)
    {
        return failureOf(session::save(path));
    }

    std::optional<Failure> snapshot(const std::string& folder)
    {
        return failureOf(takeSnapshot(folder));
    }

    // The whole of what is held, complete, as the strip's picture or its numbers.
    std::optional<Failure> overview(const std::string& path)
    {
        const Held& held = session::held();
        OverviewSource source;
        // Sound that came from a file is passed by its path, and other sound as the samples kept
        // in memory. A file that was not imported gets -1, the value that channel() uses for the
        // mix.
        if (held.source == Source::WaveFile || held.source == Source::ImportedFile) {
            source.path = held.path;
            source.channel = held.source == Source::ImportedFile ? held.channel : -1;
        } else
            source.samples = session::keptSound();
        return failureOf(writeOverview(source, path));
    }

    std::ostream& out_;
    EndingTeller windowsTeller_; // a script run inside the window gives the window its teller back
};

// A new verb needs only a handler and a row here. The middle column is what perform() checks
// before the call, so a handler marked None gets an empty string, and one marked Word or Path
// never does.
const BatchRun::Verb BatchRun::kVerbs[] = {
    {"open", Argument::Path, &BatchRun::open},
    {"cancel", Argument::None, &BatchRun::cancel},
    {"import", Argument::Path, &BatchRun::importPath},
    {"seek", Argument::Word, &BatchRun::seek},
    {"page", Argument::Word, &BatchRun::page},
    {"channel", Argument::Word, &BatchRun::channel},
    {"segment", Argument::Word, &BatchRun::segment},
    {"frame", Argument::Word, &BatchRun::frame},
    {"drag", Argument::Word, &BatchRun::drag},
    {"release", Argument::None, &BatchRun::release},
    {"back", Argument::None, &BatchRun::back},
    {"forw", Argument::None, &BatchRun::forw},
    {"play", Argument::Word, &BatchRun::play},
    {"record", Argument::None, &BatchRun::record},
    {"live", Argument::Word, &BatchRun::liveFor},
    {"save", Argument::Path, &BatchRun::save},
    {"snapshot", Argument::Path, &BatchRun::snapshot},
    {"overview", Argument::Path, &BatchRun::overview},
};

const BatchRun::Verb* BatchRun::findVerb(const std::string& name)
{
    // The whole name has to match, capitals included, so "Open" is an unknown action.
    const auto found = std::find_if(std::begin(kVerbs), std::end(kVerbs), [&](const Verb& verb) { return name == verb.name; });
    return found == std::end(kVerbs) ? nullptr : found;
}

// One line of the script: blank lines and comments do nothing.
std::optional<Failure> performLine(BatchRun& run, const std::string& line)
{
    // With "  seek 1.5 " the verb starts at 2 and ends at 6, and the argument starts at 7. It
    // keeps its trailing blank, which perform() drops for a word but leaves in a path.
    const std::size_t start = line.find_first_not_of(" \t");
    // Only a # that comes first on the line makes a comment; further on it belongs to the verb or
    // the argument.
    if (start == std::string::npos || line[start] == '#')
        return std::nullopt;
    const std::size_t end = line.find_first_of(" \t", start);
    const std::string verb = line.substr(start, end == std::string::npos ? std::string::npos : end - start);
    std::string argument;
    if (end != std::string::npos) {
        const std::size_t argStart = line.find_first_not_of(" \t", end);
        if (argStart != std::string::npos)
            argument = line.substr(argStart);
    }
    return run.perform(verb, argument);
}

} // namespace

int runBatchScript(const std::string& scriptName, ScriptInput& script, std::ostream& out, std::ostream& err)
{
    // Lives until this function returns, so each way out puts the window's teller back.
    BatchRun run(out);
    ScriptReader reader(script);
    std::string line, problem;
    for (;;) {
        const ScriptReader::Result result = reader.next(line, problem);
        if (result == ScriptReader::Result::End)
            return 0;
        std::optional<Failure> failure;
        // A script that cannot be read further ends like a refused line, with status 2 and the
        // reader's own words.
        if (result == ScriptReader::Result::Failed)
            failure = Failure{2, problem};
        else
            failure = performLine(run, line);
        // SIGTERM or SIGINT: the line under way was cut short; the script ends there, as asked.
        if (WSGFquitRequested())
            return 0;
        // Reached only when nobody asked to quit, so a recording that a signal cut short is not
        // reported as a failure.
        if (failure) {
            // What the earlier lines printed comes out before the error, which keeps the order
            // right when both go to one terminal.
            out.flush();
            err << "qelm: " << scriptName << ':' << reader.lineNumber() << ": " << failure->reason << '\n';
            return failure->status;
        }
    }
}
