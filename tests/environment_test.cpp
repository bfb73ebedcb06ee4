// What the outside world can do to a load: files that vanish or change, odd paths, special files,
// and a thousand loads in a row.
#include "window_fixture.h"

#include <fstream>
#include <sys/stat.h>

namespace {

using EnvironmentTest = WindowTest;

using wav::ramp;

TEST_F(EnvironmentTest, AFileThatVanishesAfterTheDialogIsNotFound)
{
    // The file exists until the dialog's answer is asked for. The callback deletes it and then
    // returns its path, so the load begins with a name that was valid when chosen.
    const std::string path = wavFile("going.wav", ramp(3000));
    std::string messages;
    WSGFsetDialogAnswers([&](const WSCfileSelect&) {
        std::filesystem::remove(path);
        return std::optional<std::string>(path);
    },
                         [&](const WSCmessageDialog& d) { messages += d.getProperty(WSNlabelString).getString(); });
    newvbtn_000->execProcedure(WSEV_ACTIVATE);
    // The callback appends every message, so this equality also fails if a second message follows
    // the first.
    EXPECT_EQ(messages, "file not found");
    EXPECT_EQ(siii, nullptr);
}

TEST_F(EnvironmentTest, AFileReplacedByAnotherAfterTheDialogIsReadAsItNowIs)
{
    const std::string path = wavFile("changing.wav", ramp(3000));
    WSGFsetDialogAnswers([&](const WSCfileSelect&) {
        // Same name, so this overwrites the mono file of 3000 samples with a two-channel one. The
        // refusal shows that the contents are read after the dialog returns.
        writeFile("changing.wav", wav::riff("WAVE", {wav::fmtChunk(2), wav::dataChunk(ramp(10))}));
        return std::optional<std::string>(path);
    },
                         [](const WSCmessageDialog& d) {
                             EXPECT_STREQ(d.getProperty(WSNlabelString).getString(), "Sorry, this program is for single-channel only");
                         });
    newvbtn_000->execProcedure(WSEV_ACTIVATE);
    EXPECT_EQ(siii, nullptr);
}

TEST_F(EnvironmentTest, AFileThatBecomesUnreadableIsNotFound)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "root reads every file";
    const std::string path = wavFile("locked.wav", ramp(3000));
    WSGFsetDialogAnswers([&](const WSCfileSelect&) {
        ::chmod(path.c_str(), 0);
        return std::optional<std::string>(path);
    },
                         [](const WSCmessageDialog& d) { EXPECT_STREQ(d.getProperty(WSNlabelString).getString(), "file not found"); });
    newvbtn_000->execProcedure(WSEV_ACTIVATE);
    EXPECT_EQ(siii, nullptr);
}

TEST_F(EnvironmentTest, OddPathsAndSpecialFiles)
{
    // Opening a FIFO for reading normally blocks until a writer appears, and none does here, so a
    // plain open would hang the test. The space in the name checks that the rest of the script
    // line is taken as the path.
    const std::string fifo = (dir_ / "a fifo.wav").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // /dev/zero never reaches an end, and the 4004-byte name exceeds Linux's 255-byte limit for
    // one name. The empty file is a regular one, so it gets as far as parsing and has its own
    // message.
    const struct {
        std::string path;
        std::string out;
    } cases[] = {
        {fifo, "message (120,120): file not found\n"},
        {dir_.string() + "/", "message (120,120): file not found\n"},
        {"/dev/zero", "message (120,120): file not found\n"},
        {std::string(4000, 'x') + ".wav", "message (120,120): file not found\n"},
        {writeFile("empty.wav", {}), "message (120,120): riff chunk not found\n"},
        {wavFile("caf\xe9 \xff name.wav", ramp(2000)), ""},
    };
    // The order matters: the last case is the one that loads, and the labels checked below
    // describe it.
    for (const auto& c : cases)
        EXPECT_EQ(run("open " + c.path + "\n"), c.out) << c.path.substr(0, 60);
    EXPECT_EQ(label("newvlab_000"), "caf\xe9 \xff name.wav"); // the bytes as they are
    EXPECT_EQ(label("newvlab_012"), "2000");
}

TEST_F(EnvironmentTest, ASnapshotWhereNothingCanBeWrittenFails)
{
    const std::string file = writeFile("plain-file", {1, 2, 3});
    // A regular file stands where the folder should go, then in the middle of its path. Under
    // /proc even root cannot create a directory.
    for (const std::string& folder : {file, file + "/below", std::string("/proc/qelm-snapshot")}) {
        const BatchResult result = batch("snapshot " + folder + "\n");
        EXPECT_EQ(result.status, 1) << folder;
        EXPECT_NE(result.err.find("qelm: test:1: cannot"), std::string::npos) << result.err;
    }
}

long residentKilobytes()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    // A line such as "VmRSS:   51200 kB" gives 51200: six characters are cut off, and stol skips
    // the blanks and stops at the unit.
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    return -1;
}

TEST_F(EnvironmentTest, AThousandLoadsKeepMemoryFlat)
{
    const std::string good = wavFile("good.wav", ramp(22050)), bad = writeFile("bad.wav", wav::riff("WAVE", {wav::fmtChunk(1, 8000)}));
    const std::string script = "open " + good + "\nopen " + bad + "\n";
    // The first 100 runs let the allocator and one-time caches grow, so that growth is not counted
    // as a leak.
    for (int i = 0; i < 100; ++i)
        batch(script);
    const long warm = residentKilobytes();
    // Status 0 is expected although each run also opens bad.wav, which has no data chunk.
    for (int i = 0; i < 900; ++i)
        ASSERT_EQ(batch(script).status, 0);
    const long after = residentKilobytes();
    std::printf("1000 loads of each: resident memory %ld kB after 100, %ld kB after 1000\n", warm, after);
#if defined(__SANITIZE_ADDRESS__)
    // The skip comes after the loops, so the sanitizers still see every load; only the bound on
    // growth is left out.
    GTEST_SKIP() << "AddressSanitizer keeps freed memory in quarantine; LeakSanitizer checks for leaks here";
#else
    // Over 900 runs this allows little more than 1 kB each. Losing one buffer of 22050 16-bit
    // samples per run would add about 38,700 kB.
    EXPECT_LT(after - warm, 1024);
#endif
}

} // namespace
