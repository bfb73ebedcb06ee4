#include "app/batch.h"

#include "app/snapshot.h"
#include "toolkit/ws.h"

#include <cerrno>
#include <cstdlib>
#include <istream>
#include <optional>
#include <ostream>

namespace {

struct Failure {
    int status;
    std::string reason;
};

template <class T>
T* widget(const char* instanceName)
{
    return WSGFcast<T>(WSGIappObjectList()->getInstance(T::kClassName, instanceName));
}

void press(const char* instanceName)
{
    if (WSCvbtn* button = widget<WSCvbtn>(instanceName))
        button->execProcedure(WSEV_ACTIVATE);
}

std::optional<long> parsePosition(const std::string& text)
{
    if (text.empty())
        return std::nullopt;
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (errno != 0 || *end != '\0')
        return std::nullopt;
    return value;
}

std::optional<Failure> choose(const char* instanceName, const std::string& text)
{
    WSCcomboBox* combo = widget<WSCcomboBox>(instanceName);
    if (!combo || !combo->userChoose(text))
        return Failure{2, "'" + text + "' is not one of the selector's items"};
    return std::nullopt;
}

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
        const bool needsArgument = action == "open" || action == "segment" || action == "frame" ||
                                   action == "drag" || action == "snapshot";
        const bool takesNone = action == "cancel" || action == "release" || action == "back" || action == "forw";
        if (!needsArgument && !takesNone)
            return Failure{2, "unknown action '" + action + "'"};
        if (needsArgument && argument.empty())
            return Failure{2, "'" + action + "' needs an argument"};
        if (takesNone && !argument.empty())
            return Failure{2, "'" + action + "' takes no argument"};

        if (action == "open" || action == "cancel") {
            pendingPath_ = action == "open" ? std::optional<std::string>(argument) : std::nullopt;
            press("newvbtn_000");
        } else if (action == "segment") {
            return choose("newcomb_000", argument);
        } else if (action == "frame") {
            return choose("newcomb_001", argument);
        } else if (action == "drag") {
            const std::optional<long> position = parsePosition(argument);
            if (!position)
                return Failure{2, "'" + argument + "' is not a slider position"};
            if (WSCvslider* slider = widget<WSCvslider>("newvsli_000"))
                slider->userMoveTo(*position, false);
        } else if (action == "release") {
            if (WSCvslider* slider = widget<WSCvslider>("newvsli_000"))
                slider->execProcedure(WSEV_ACTIVATE);
        } else if (action == "back") {
            press("newvbtn_001");
        } else if (action == "forw") {
            press("newvbtn_002");
        } else {
            const std::string problem = writeSnapshot(argument);
            if (!problem.empty())
                return Failure{1, problem};
        }
        out_.flush();
        return std::nullopt;
    }

private:
    std::ostream& out_;
    std::optional<std::string> pendingPath_;
};

} // namespace

int runBatchScript(const std::string& scriptName, std::istream& script, std::ostream& out, std::ostream& err)
{
    BatchRun run(out);
    std::string line;
    for (long number = 1; std::getline(script, line); ++number) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const std::size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos || line[start] == '#')
            continue;
        const std::size_t end = line.find_first_of(" \t", start);
        const std::string action = line.substr(start, end == std::string::npos ? std::string::npos : end - start);
        std::string argument;
        if (end != std::string::npos) {
            const std::size_t argStart = line.find_first_not_of(" \t", end);
            if (argStart != std::string::npos)
                argument = line.substr(argStart);
        }
        if (action != "open" && action != "snapshot") {
            // Only paths may hold spaces; other arguments lose trailing blanks.
            argument.erase(argument.find_last_not_of(" \t") + 1);
        }
        if (const std::optional<Failure> failure = run.perform(action, argument)) {
            out.flush();
            err << "qelm: " << scriptName << ':' << number << ": " << failure->reason << '\n';
            return failure->status;
        }
    }
    return 0;
}
