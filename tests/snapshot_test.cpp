// Snapshots are all or nothing: a write that fails, at any byte, leaves the folder as it was, and
// the message names the file and the reason. Failing writes come from a file-size limit, as
// `ulimit -f` sets it.
#include "window_fixture.h"

#include <csignal>
#include <cstring>
#include <map>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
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
        EXPECT_FALSE(std::filesystem::exists(dir_ / "cut")) << limit; // the snapshot made it, and took it back
    }
}

TEST_F(SnapshotTest, AFailedSnapshotRemovesOnlyTheFoldersItMade)
{
    run("open " + wavFile("n1000.wav", ramp(1000)) + "\n");
    const std::filesystem::path kept = dir_ / "kept", empty = kept / "empty";
    std::filesystem::create_directories(empty);
    std::ofstream(kept / "note.txt") << "mine\n";
    for (const std::filesystem::path& folder : {kept / "new" / "newer", empty, empty / "new"}) {
        BatchResult result;
        {
            const FileSizeLimit sizeLimit(1);
            result = batch("snapshot " + folder.string() + "\n");
        }
        EXPECT_EQ(result.status, 1) << folder;
        EXPECT_FALSE(std::filesystem::exists(kept / "new")) << folder;
        EXPECT_FALSE(std::filesystem::exists(empty / "new")) << folder;
        // What was there before stays, even an empty folder.
        EXPECT_TRUE(std::filesystem::is_directory(empty)) << folder;
        EXPECT_EQ(folderContents(kept).at("note.txt"), "mine\n") << folder;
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

// A save or a snapshot replaces regular files and links only: a device, FIFO, socket or folder at
// one of its names is refused, with the path and why, and nothing is touched.
class NotARegularFileTest : public WindowTest {
protected:
    enum class Node { Fifo, Socket, Device, Folder };

    // Makes the node at path; false when this user cannot make it.
    static bool make(Node node, const std::filesystem::path& path)
    {
        switch (node) {
        case Node::Fifo:
            return ::mkfifo(path.c_str(), 0644) == 0;
        case Node::Socket: {
            const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
            const bool bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
            ::close(fd);
            return bound;
        }
        case Node::Device: // the same numbers as /dev/full
            return ::mknod(path.c_str(), S_IFCHR | 0644, ::makedev(1, 7)) == 0;
        case Node::Folder:
            return std::filesystem::create_directory(path);
        }
        return false;
    }

    static std::string identity(const std::filesystem::path& path)
    {
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0)
            return "gone";
        return std::to_string(st.st_mode) + "/" + std::to_string(st.st_ino) + "/" + std::to_string(st.st_rdev);
    }

    void checkEveryName(Node node)
    {
        run("open " + wavFile("n3000.wav", ramp(3000)) + "\n");
        const std::string why = node == Node::Folder ? "Is a directory" : "Not a regular file";
        // The recording saved over the node.
        const std::filesystem::path saved = dir_ / "node.wav";
        ASSERT_TRUE(make(node, saved));
        const std::string before = identity(saved);
        BatchResult result = batch("save " + saved.string() + "\n");
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.err, "qelm: test:1: cannot write " + saved.string() + ": " + why + "\n");
        EXPECT_EQ(identity(saved), before);
        // The snapshot with the node at each of its names; the other files are not written either.
        for (const char* name : kSnapshotNames) {
            const std::filesystem::path folder = dir_ / (std::string("snap-") + name);
            std::filesystem::create_directories(folder);
            ASSERT_TRUE(make(node, folder / name)) << name;
            const std::string was = identity(folder / name);
            result = batch("snapshot " + folder.string() + "\n");
            EXPECT_EQ(result.status, 1) << name;
            EXPECT_EQ(result.err, "qelm: test:1: cannot write " + (folder / name).string() + ": " + why + "\n");
            EXPECT_EQ(identity(folder / name), was) << name;
            EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 1) << name;
        }
    }

    static constexpr const char* kSnapshotNames[] = {"whole.png", "segment.png", "power.png", "phase.png",
                                                      "window.png", "state.txt", "power.csv", "phase.csv"};
};

TEST_F(NotARegularFileTest, FifoSocketAndFolderAreRefused)
{
    for (const Node node : {Node::Fifo, Node::Socket, Node::Folder}) {
        SCOPED_TRACE(int(node));
        checkEveryName(node);
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
    }
}

TEST_F(NotARegularFileTest, ADeviceNodeIsRefused)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "making a device node needs root";
    checkEveryName(Node::Device);
}

TEST_F(NotARegularFileTest, AnObsoleteNameThatIsNotARegularFileIsLeftAlone)
{
    // Without a segment the snapshot removes earlier map files; a FIFO by that name is not removed.
    run("open " + wavFile("n100.wav", ramp(100)) + "\n");
    const std::filesystem::path folder = dir_ / "snap";
    std::filesystem::create_directories(folder);
    ASSERT_TRUE(make(Node::Fifo, folder / "phase.csv"));
    const BatchResult result = batch("snapshot " + folder.string() + "\n");
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "qelm: test:1: cannot remove " + (folder / "phase.csv").string() + ": Not a regular file\n");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 1);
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
