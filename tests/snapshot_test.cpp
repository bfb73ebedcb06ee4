// Snapshots are all or nothing: a write that fails, at any byte, leaves the folder as it was, and
// the message names the file and the reason. Failing writes come from a file-size limit, as
// `ulimit -f` sets it.
#include "window_fixture.h"

#include <csignal>
#include <cstring>
#include <map>
#include <sys/resource.h>
#include <unistd.h>

namespace {

using SnapshotTest = WindowTest;

using wav::ramp;

// Every file of a folder with its bytes.
std::map<std::string, std::string> folderContents(const std::filesystem::path& folder)
{
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (!entry.is_regular_file())
            continue;
        std::ifstream in(entry.path(), std::ios::binary);
        files[entry.path().filename().string()] = std::string(std::istreambuf_iterator<char>(in), {});
    }
    return files;
}

// While it lives, no file of this process can grow past bytes (writes past it fail with EFBIG).
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        previous_ = std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{bytes, saved_.rlim_max};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previous_);
    }

private:
    rlimit saved_{};
    void (*previous_)(int) = nullptr;
};

TEST_F(SnapshotTest, AFailedSnapshotLeavesThePreviousOneAsItWas)
{
    const std::string sample = std::string(QELM_SOURCE_DIR) + "/samples/";
    run("open " + sample + "speech.wav\nsnapshot " + (dir_ / "out").string() + "\n");
    const auto before = folderContents(dir_ / "out");
    ASSERT_EQ(before.size(), 8u);
    ASSERT_GT(before.at("phase.csv").size(), 40000u);

    // The maps' CSVs are the largest files: every other file fits, the CSVs do not.
    run("open " + sample + "chirp.wav\nsnapshot " + (dir_ / "chirp").string() + "\n");
    std::size_t largestOther = 0;
    for (const auto& [name, bytes] : folderContents(dir_ / "chirp"))
        if (name.find(".csv") == std::string::npos)
            largestOther = std::max(largestOther, bytes.size());
    BatchResult result;
    {
        const FileSizeLimit limit(largestOther);
        result = batch("snapshot " + (dir_ / "out").string() + "\n");
    }
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "qelm: test:1: cannot write " + (dir_ / "out").string() + "/power.csv: File too large\n");
    EXPECT_EQ(folderContents(dir_ / "out"), before); // no temporaries left either
}

TEST_F(SnapshotTest, ACutPictureIsAFailureNamingThatPicture)
{
    run("open " + wavFile("n1000.wav", ramp(1000)) + "\n");
    run("snapshot " + (dir_ / "full").string() + "\n");
    const auto full = folderContents(dir_ / "full");
    const char* const order[] = {"whole.png", "segment.png", "power.png", "phase.png", "window.png", "state.txt"};
    std::vector<rlim_t> limits = {1};
    for (const char* name : order)
        limits.push_back(full.at(name).size() - 1);
    for (const rlim_t limit : limits) {
        // The first file, in the order they are written, that does not fit.
        std::string first;
        for (const char* name : order)
            if (first.empty() && full.at(name).size() > limit)
                first = name;
        ASSERT_FALSE(first.empty()) << limit;
        BatchResult result;
        {
            const FileSizeLimit sizeLimit(limit);
            result = batch("snapshot " + (dir_ / "cut").string() + "\n");
        }
        EXPECT_EQ(result.status, 1) << limit;
        EXPECT_EQ(result.err, "qelm: test:1: cannot write " + (dir_ / "cut").string() + "/" + first + ": File too large\n") << limit;
        EXPECT_TRUE(folderContents(dir_ / "cut").empty()) << limit;
    }
}

TEST_F(SnapshotTest, LinksAtTheFileNamesAreReplacedNotWrittenThrough)
{
    const std::filesystem::path out = dir_ / "out", target = dir_ / "precious.txt";
    std::filesystem::create_directories(out);
    std::ofstream(target) << "keep me\n";
    std::filesystem::create_symlink(target, out / "state.txt");
    run("snapshot " + out.string() + "\n");
    EXPECT_EQ(folderContents(dir_).at("precious.txt"), "keep me\n");
    EXPECT_FALSE(std::filesystem::is_symlink(out / "state.txt"));
    EXPECT_EQ(folderContents(out).at("state.txt").rfind("newvlab_000=name\n", 0), 0u);
}

TEST_F(SnapshotTest, AFolderDescribesOneMoment)
{
    const std::string out = (dir_ / "D").string();
    run("open " + std::string(QELM_SOURCE_DIR) + "/samples/speech.wav\nsnapshot " + out + "\n");
    ASSERT_TRUE(std::filesystem::exists(dir_ / "D" / "power.csv"));
    run("open " + wavFile("n1000.wav", ramp(1000)) + "\nsnapshot " + out + "\n");
    const auto files = folderContents(dir_ / "D");
    EXPECT_EQ(files.count("power.csv"), 0u);
    EXPECT_EQ(files.count("phase.csv"), 0u);
    EXPECT_NE(files.at("state.txt").find("seliii=null\n"), std::string::npos);
    EXPECT_EQ(files.size(), 6u);
}

TEST_F(SnapshotTest, FolderNamesAreTheScriptsBytes)
{
    run("snapshot " + (dir_ / "out\xff\xfe").string() + "\n");
    EXPECT_TRUE(std::filesystem::is_directory(dir_ / "out\xff\xfe"));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_), {}), 1);
}

// A script input that gives its text, then fails as a disk can.
class FailingScriptInput final : public ScriptInput {
public:
    explicit FailingScriptInput(std::string text) : text_(std::move(text)) {}
    long read(char* into, std::size_t count) override
    {
        if (text_.empty()) {
            errno = EIO;
            return -1;
        }
        const std::size_t n = std::min(count, text_.size());
        std::memcpy(into, text_.data(), n);
        text_.erase(0, n);
        return long(n);
    }

private:
    std::string text_;
};

TEST_F(SnapshotTest, AScriptThatStopsBeingReadableIsAnError)
{
    FailingScriptInput input("open " + wavFile("a.wav", ramp(2000)) + "\nfor");
    std::ostringstream out, err;
    EXPECT_EQ(runBatchScript("S", input, out, err), 2);
    EXPECT_EQ(err.str(), "qelm: S:2: cannot read the script: Input/output error\n");
    EXPECT_EQ(label("newvlab_012"), "2000");
}

} // namespace
