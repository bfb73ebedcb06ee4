/*
 * Checks parseCommandLine with tables, where a row holds the arguments and what the returned
 * CommandLine must then contain. Refusals come back as a mode and a problem text, which the rows
 * compare word for word, so rewording a message means changing its row here. The rows are
 * independent of each other, and a new option or conflict is covered by adding one. Separate
 * tables cover the general modes, the start position and the sharded overviews.
 */
#include "app/command_line.h"

#include <gtest/gtest.h>

namespace {

using Mode = CommandLine::Mode;

TEST(CommandLineTest, Cases)
{
    const struct {
        std::vector<std::string> arguments;
        Mode mode;
        // In the Error rows file and script are expected empty even when arguments for them were
        // given, as with "a.wav" "b.wav". Help and Version likewise drop a file named beside them.
        // A lone "-" is a file by itself but the script after --batch, and "--" lets a name that
        // starts with dashes through. Names are bytes: the one with \xe9 and \xff is not valid
        // UTF-8 and must come back unchanged.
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
        {{"--start"}, Mode::Error, "", "", "--start needs seconds"},
        {{"--start", "2:37", "a.m4a"}, Mode::Error, "", "", "--start: '2:37' is not a time in seconds"},
        {{"--start", "3"}, Mode::Error, "", "", "--start needs a file to import"},
        {{"--start", "1", "--start", "2", "a.m4a"}, Mode::Error, "", "", "--start given twice"},
        {{"--batch", "run.txt", "--start", "1"}, Mode::Error, "", "", "--batch takes no --start; use seek in the script"},
    };
    for (const auto& c : cases) {
        const CommandLine line = parseCommandLine(c.arguments);
        // Names the row by its arguments when one of the checks below fails.
        SCOPED_TRACE(testing::PrintToString(c.arguments));
        EXPECT_EQ(line.mode, c.mode);
        EXPECT_EQ(line.file, c.file);
        EXPECT_EQ(line.script, c.script);
        EXPECT_EQ(line.problem, c.problem);
    }
}

TEST(CommandLineTest, StartIsKeptInSamples)
{
    const struct {
        std::vector<std::string> arguments;
        // Empty when no --start was given, which is kept apart from a start of 0. At 44100 samples
        // a second 157.5 seconds are 6923700 + 22050 = 6945750 samples.
        std::optional<int64_t> start;
    } cases[] = {
        {{"a.m4a"}, std::nullopt},
        {{"--start", "157.5", "a.m4a"}, 157 * 44100 + 22050},
        {{"a.m4a", "--start=0"}, 0},
    };
    for (const auto& c : cases) {
        const CommandLine line = parseCommandLine(c.arguments);
        EXPECT_EQ(line.mode, Mode::Window) << line.problem;
        EXPECT_EQ(line.file, "a.m4a");
        EXPECT_EQ(line.start, c.start);
    }
}

TEST(CommandLineTest, OverviewsOfAListInShards)
{
    const struct {
        std::vector<std::string> arguments;
        std::string problem;
        // Shards count from 0, so 2/3 is the last of three and 3/3 is refused. Without --shard the
        // values are 0 of 1, the whole list as a single shard.
        int shard, shards;
        bool merge;
    } cases[] = {
        {{"--overviews", "list", "out"}, "", 0, 1, false},
        {{"--overviews", "-", "out", "--shard", "2/3"}, "", 2, 3, false},
        {{"--overviews=list", "out", "--merge"}, "", 0, 1, true},
        {{"--overviews", "list"}, "--overviews needs a list and an output folder", 0, 1, false},
        {{"--overviews"}, "--overviews needs a list and an output folder", 0, 1, false},
        {{"--overviews", "list", "out", "--shard", "3/3"}, "--shard: '3/3' is not I/N with 0 <= I < N", 0, 1, false},
        {{"--overviews", "list", "out", "--shard", "-1/3"}, "--shard: '-1/3' is not I/N with 0 <= I < N", 0, 1, false},
        {{"--overviews", "list", "out", "--shard", "1/3x"}, "--shard: '1/3x' is not I/N with 0 <= I < N", 0, 1, false},
        {{"--overviews", "list", "out", "--shard", "1/3", "--merge"}, "--merge joins every shard: it takes no --shard", 0, 1, false},
        {{"--overviews", "list", "out", "--batch", "s"}, "--overviews takes neither --batch nor --start", 0, 1, false},
        {{"--shard", "1/2", "a.wav"}, "--shard and --merge go with --overviews", 0, 1, false},
    };
    for (const auto& c : cases) {
        const CommandLine line = parseCommandLine(c.arguments);
        SCOPED_TRACE(testing::PrintToString(c.arguments));
        EXPECT_EQ(line.problem, c.problem);
        // For a refused line only the message is checked; the shard and merge values in those rows
        // are fillers and are not compared.
        if (!c.problem.empty())
            continue;
        EXPECT_EQ(line.mode, Mode::Overviews);
        EXPECT_EQ(line.corpus.outdir, "out");
        EXPECT_EQ(line.corpus.shard, c.shard);
        EXPECT_EQ(line.corpus.shards, c.shards);
        EXPECT_EQ(line.corpus.merge, c.merge);
    }
}

} // namespace
