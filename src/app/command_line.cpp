#include "app/command_line.h"

const char* const kUsage =
    "Usage: qelm [FILE]\n"
    "       qelm --batch SCRIPT\n"
    "Shows a mono 44.1 kHz 16-bit WAV recording in time and in frequency.\n"
    "\n"
    "  FILE            open this recording at start\n"
    "  --batch SCRIPT  perform the script's actions without a display ('-': standard input)\n"
    "  --help          show this help\n"
    "  --version       show the version\n";

CommandLine parseCommandLine(const std::vector<std::string>& arguments)
{
    CommandLine line;
    const auto fail = [](std::string problem) {
        CommandLine error;
        error.mode = CommandLine::Mode::Error;
        error.problem = std::move(problem);
        return error;
    };
    bool batch = false, optionsEnded = false;
    std::vector<std::string> files;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (optionsEnded || argument == "-" || argument.empty() || argument[0] != '-') {
            files.push_back(argument);
        } else if (argument == "--") {
            optionsEnded = true;
        } else if (argument == "--help" || argument == "-h") {
            line.mode = CommandLine::Mode::Help;
            return line;
        } else if (argument == "--version" || argument == "-v") {
            line.mode = CommandLine::Mode::Version;
            return line;
        } else if (argument == "--batch") {
            if (batch)
                return fail("--batch given twice");
            if (i + 1 >= arguments.size())
                return fail("--batch needs a script");
            batch = true;
            line.script = arguments[++i];
        } else if (argument.rfind("--batch=", 0) == 0) {
            if (batch)
                return fail("--batch given twice");
            batch = true;
            line.script = argument.substr(8);
        } else {
            return fail("unknown option '" + argument + "'");
        }
    }
    if (batch) {
        if (!files.empty())
            return fail("--batch takes no file; open it in the script");
        line.mode = CommandLine::Mode::Batch;
        return line;
    }
    if (files.size() > 1)
        return fail("only one file can be opened");
    if (!files.empty())
        line.file = files.front();
    return line;
}
