/*
 * Performs a script of window actions on the buttons, selectors and slider of the window, one line
 * at a time, and stops at the first failure. runBatchScript takes lines from ScriptReader,
 * performLine splits each into an action and an argument, and BatchRun::perform carries it out.
 * While a BatchRun lives, it answers file dialogs with the path the script last opened and writes
 * message dialogs to the output stream. A Failure travels back up to runBatchScript, which reports
 * it with the script's name and line number.
 */
#include "app/batch.h"

#include "app/listen.h"
#include "app/record.h"
#include "app/script_reader.h"
#include "audio/sound_output.h"
#include "app/snapshot.h"
#include "state/analysis_state.h"
#include "toolkit/ws.h"

#include <climits>
#include <cstdio>
#include <optional>
#include <ostream>

namespace {

// status becomes the return value of runBatchScript: 1 when a recording or snapshot cannot be
// written, 2 for an unreadable or wrong script line and for a missing recording, audio input or
// output.
struct Failure {
    int status;
    std::string reason;
};

// Script text quoted in a message: control bytes are shown as \xNN, so they cannot act on a terminal.
std::string escapeControls(const std::string& text)
{
    std::string shown;
    for (const char c : text) {
        // The cast matters where char is signed: a UTF-8 byte such as 0xc3 would be negative,
        // count as below 0x20 and be escaped.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f) {
            // Holds the four characters of an escape such as \x1b and the terminating null.
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
            shown += escaped;
        } else {
            shown += c;
        }
    }
    return shown;
}

// Finds a widget by T's class name and its instance name. Callers test the result for null before
// they use it.
template <class T>
T* widget(const char* instanceName)
{
    return WSGFcast<T>(WSGIappObjectList()->getInstance(T::kClassName, instanceName));
}

// A button that is not found is passed over without a Failure, unlike a missing selector in
// choose().
void press(const char* instanceName)
{
    if (WSCvbtn* button = widget<WSCvbtn>(instanceName))
        button->execProcedure(WSEV_ACTIVATE);
}

// Any integer, however many digits: one beyond the range of long is kept at its end, as the slider
// keeps every position within its own range.
std::optional<long> parsePosition(const std::string& text)
{
    // An empty text or a lone sign has no digits and is refused: for "-", at is 1 and equals the
    // size. On an empty string text[0] reads the terminating null, which is allowed.
    std::size_t at = text[0] == '-' || text[0] == '+' ? 1 : 0;
    if (at == text.size())
        return std::nullopt;
    const bool negative = text[0] == '-';
    long value = 0;
    for (; at < text.size(); ++at) {
        if (text[at] < '0' || text[at] > '9')
            return std::nullopt;
        // The limit is tested before multiplying, because signed overflow is undefined. Negative
        // values are built downwards, as LONG_MIN has no positive counterpart. Once a value sits
        // at its end it stays there, but later characters are still checked, so a long number
        // ending in a letter is refused.
        const int digit = text[at] - '0';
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
    // A missing selector and an item it refuses give the same message.
    if (!combo || !combo->userChoose(text))
        return Failure{2, "'" + escapeControls(text) + "' is not one of the selector's items"};
    return std::nullopt;
}

// Registers dialog answers that capture this, so the object must stay where it is: copying is
// deleted, and the destructor removes the answers before the captured pointer dangles.
class BatchRun {
public:
    explicit BatchRun(std::ostream& out) : out_(out)
    {
        WSGFsetDialogAnswers([this](const WSCfileSelect&) { return pendingPath_; },
                             [this](const WSCmessageDialog& dialog) {
                                 out_ << "message (" << dialog.getProperty(WSNx).getString() << ','
                                      << dialog.getProperty(WSNy).getString()
                                      << "): " << dialog.getProperty(WSNlabelString).getString() << '\n';
                             });
    }
    ~BatchRun() { WSGFsetDialogAnswers(nullptr, nullptr); }
    BatchRun(const BatchRun&) = delete;
    BatchRun& operator=(const BatchRun&) = delete;

    std::optional<Failure> perform(const std::string& action, const std::string& argument)
    {
        // These two lists are the whole vocabulary. An action added to either also needs its own
        // branch below, or it would fall into the final else and write a snapshot.
        const bool needsArgument = action == "open" || action == "segment" || action == "frame" ||
                                   action == "drag" || action == "snapshot" || action == "play" || action == "save";
        const bool takesNone = action == "cancel" || action == "release" || action == "back" || action == "forw" ||
                               action == "record";
        if (!needsArgument && !takesNone)
            return Failure{2, "unknown action '" + escapeControls(action) + "'"};
        if (needsArgument && argument.empty())
            return Failure{2, "'" + action + "' needs an argument"};
        if (takesNone && !argument.empty())
            return Failure{2, "'" + action + "' takes no argument"};

        if (action == "open" || action == "cancel") {
            // The path must be set before the button is pressed, since the dialog answer reads it
            // during the press. For cancel it is emptied, which the dialog takes as no file
            // chosen.
            pendingPath_ = action == "open" ? std::optional<std::string>(argument) : std::nullopt;
            press("newvbtn_000");
        } else if (action == "segment") {
            return choose("newcomb_000", argument);
        } else if (action == "frame") {
            return choose("newcomb_001", argument);
        } else if (action == "drag") {
            // A drag moves the slider; running its activation procedure is left to a separate
            // release line.
            const std::optional<long> position = parsePosition(argument);
            if (!position)
                return Failure{2, "'" + escapeControls(argument) + "' is not a slider position"};
            if (WSCvslider* slider = widget<WSCvslider>("newvsli_000"))
                slider->userMoveTo(*position, false);
        } else if (action == "release") {
            if (WSCvslider* slider = widget<WSCvslider>("newvsli_000"))
                slider->execProcedure(WSEV_ACTIVATE);
        } else if (action == "play") {
            if (argument != "segment" && argument != "whole")
                return Failure{2, "'" + escapeControls(argument) + "' is not 'segment' or 'whole'"};
            switch (startPlaying(argument == "whole" ? PlayWhat::Whole : PlayWhat::Segment)) {
            case PlayResult::NoOutput:
                return Failure{2, "no audio output is available"};
            case PlayResult::Playing:
                // Holds the script here until the sound has ended, so the next line does not run
                // over it.
                sound::waitUntilPlayed();
                break;
            case PlayResult::NothingToPlay:
                break;
            }
        } else if (action == "record") {
            if (startRecording() == RecordResult::NoInput)
                return Failure{2, "no audio input is available"};
            // A recording that started can still end early, so its completion is checked apart
            // from its start.
            if (!waitForRecording())
                return Failure{2, "the recording ended before it was complete"};
        } else if (action == "save") {
            if (!siii)
                return Failure{2, "no recording is held"};
            if (const std::string problem = saveRecording(argument); !problem.empty())
                return Failure{1, escapeControls(problem)};
        } else if (action == "back") {
            press("newvbtn_001");
        } else if (action == "forw") {
            press("newvbtn_002");
        } else {
            // The checks at the top leave snapshot as the one action that can get here.
            const std::string problem = writeSnapshot(argument);
            if (!problem.empty())
                return Failure{1, escapeControls(problem)};
        }
        out_.flush();
        return std::nullopt;
    }

private:
    std::ostream& out_;
    std::optional<std::string> pendingPath_;
};

// One line of the script: blank lines and comments do nothing.
std::optional<Failure> performLine(BatchRun& run, const std::string& line)
{
    // A '#' starts a comment only as the first non-blank character; later in the line it belongs
    // to the action or the argument.
    const std::size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos || line[start] == '#')
        return std::nullopt;
    // For "  frame 512  " start is 2 and end is 7, so the action is "frame" and the argument
    // begins as "512  ", then loses its trailing blanks below.
    const std::size_t end = line.find_first_of(" \t", start);
    const std::string action = line.substr(start, end == std::string::npos ? std::string::npos : end - start);
    std::string argument;
    if (end != std::string::npos) {
        const std::size_t argStart = line.find_first_not_of(" \t", end);
        if (argStart != std::string::npos)
            argument = line.substr(argStart);
    }
    if (action != "open" && action != "snapshot" && action != "save") {
        // Only paths may hold spaces; other arguments lose trailing blanks.
        argument.erase(argument.find_last_not_of(" \t") + 1);
    }
    return run.perform(action, argument);
}

} // namespace

// Returns 0 when the script ends without a failure, otherwise the status of the first one; the
// lines after it are not performed.
int runBatchScript(const std::string& scriptName, ScriptInput& script, std::ostream& out, std::ostream& err)
{
    BatchRun run(out);
    ScriptReader reader(script);
    std::string line, problem;
    for (;;) {
        const ScriptReader::Result result = reader.next(line, problem);
        if (result == ScriptReader::Result::End)
            return 0;
        std::optional<Failure> failure;
        if (result == ScriptReader::Result::Failed)
            failure = Failure{2, problem};
        else
            failure = performLine(run, line);
        if (failure) {
            // Flushed first, so the messages of earlier actions come out before the error when
            // both streams go to the same place.
            out.flush();
            err << "qelm: " << scriptName << ':' << reader.lineNumber() << ": " << failure->reason << '\n';
            return failure->status;
        }
    }
}
