#include "app/command_line.h"

#include <gtest/gtest.h>

namespace {

using Mode = CommandLine::Mode;

TEST(CommandLineTest, Cases)
{
    const struct {
        std::vector<std::string> arguments;
        Mode mode;
        std::string file, script, problem;
    } cases[] = {
        {{}, Mode::Window, "", "", ""},
        {{"a b.wav"}, Mode::Window, "a b.wav", "", ""},
        {{"--", "--odd.wav"}, Mode::Window, "--odd.wav", "", ""},
        {{"--batch", "run.txt"}, Mode::Batch, "", "run.txt", ""},
        {{"--batch=run.txt"}, Mode::Batch, "", "run.txt", ""},
        {{"--batch", "-"}, Mode::Batch, "", "-", ""},
        {{"--help"}, Mode::Help, "", "", ""},
        {{"x.wav", "--version"}, Mode::Version, "", "", ""},
        {{"--batch"}, Mode::Error, "", "", "--batch needs a script"},
        {{"--batch", "a", "--batch", "b"}, Mode::Error, "", "", "--batch given twice"},
        {{"--batch", "a", "x.wav"}, Mode::Error, "", "", "--batch takes no file; open it in the script"},
        {{"a.wav", "b.wav"}, Mode::Error, "", "", "only one file can be opened"},
        {{"--frobnicate"}, Mode::Error, "", "", "unknown option '--frobnicate'"},
        {{"-x"}, Mode::Error, "", "", "unknown option '-x'"},
        {{"caf\xe9 \xff.wav"}, Mode::Window, "caf\xe9 \xff.wav", "", ""},
        {{"-"}, Mode::Window, "-", "", ""},
    };
    for (const auto& c : cases) {
        const CommandLine line = parseCommandLine(c.arguments);
        SCOPED_TRACE(testing::PrintToString(c.arguments));
        EXPECT_EQ(line.mode, c.mode);
        EXPECT_EQ(line.file, c.file);
        EXPECT_EQ(line.script, c.script);
        EXPECT_EQ(line.problem, c.problem);
    }
}

} // namespace
