// The folder of kept results: what is written is read back whole, anything damaged is not, and the
// folder keeps to its size.
#include "files/cache_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <atomic>
#include <chrono>
#include <memory>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

// Gives each test a folder path of its own and clears it before and after. SetUp only removes the
// folder and does not create it, so tests that write through CacheFolder also rely on write() to
// make it.
class CacheFolderTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The process id keeps test processes running at the same time out of each other's folder.
        // An id can come round again, so whatever an earlier process left under this name is
        // removed first.
        folder_ = std::filesystem::temp_directory_path() / ("qelm_cache_test_" + std::to_string(::getpid()));
        std::filesystem::remove_all(folder_);
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }

    std::string folder_;
};

TEST_F(CacheFolderTest, WhatIsWrittenIsReadBackUnderItsKeyOnly)
{
    const CacheFolder cache(folder_ + "/made/on/demand", 1 << 20);
    // The length is passed because the text holds a zero byte: 6 + 1 + 11 = 18. Without it the
    // string would end at the zero and hold only "values", and the test would not show that zeros
    // survive.
    const std::string bytes("values\0with a zero", 18);
    ASSERT_TRUE(cache.write("/music/a.flac 1234 99", bytes));
    EXPECT_EQ(cache.read("/music/a.flac 1234 99"), bytes);
    EXPECT_EQ(cache.read("/music/a.flac 1234 100"), std::nullopt); // the file changed since
}

TEST_F(CacheFolderTest, ADamagedCutOrForeignFileIsNotTaken)
{
    const CacheFolder cache(folder_, 1 << 20);
    const std::string key = "k", bytes(1000, 'x');
    // Writes a good entry, reads its file whole, lets how() change the bytes and puts them back
    // under the same name. Each case so starts from a valid entry and differs from it by one kind
    // of damage. An ASSERT in here leaves only the lambda, not the test.
    const auto spoil = [&](const std::function<void(std::string&)>& how) {
        ASSERT_TRUE(cache.write(key, bytes));
        std::ifstream in(cache.pathOf(key), std::ios::binary);
        std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        how(file);
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before the caller reads the entry.
        std::ofstream(cache.pathOf(key), std::ios::binary | std::ios::trunc) << file;
    };
    const struct {
        const char* what;
        std::function<void(std::string&)> how;
    } cases[] = {
        {"one byte changed", [](std::string& f) { f[f.size() / 2] ^= 1; }},
        {"cut short", [](std::string& f) { f.resize(f.size() - 100); }},
        {"emptied", [](std::string& f) { f.clear(); }},
        {"another program's", [](std::string& f) { f = "PNG and then some"; }},
        {"a longer tail", [](std::string& f) { f += "more"; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        spoil(c.how);
        EXPECT_EQ(cache.read(key), std::nullopt);
        ASSERT_TRUE(cache.write(key, bytes)); // replaced by the next one written
        EXPECT_EQ(cache.read(key), bytes);
    }
}

TEST_F(CacheFolderTest, TheOldestGoFirstWhenTheFolderIsFull)
{
    // Two values of 1000 bytes fit in 2500 with 500 to spare for whatever the files hold besides;
    // three make 3000 and do not.
    const CacheFolder cache(folder_, 2500);
    for (const char* key : {"first", "second", "third"}) {
        // The time is set after the write, which would otherwise leave all three entries nearly
        // equally old. "first" becomes 20 seconds old, "second" 10, and "third" is current.
        ASSERT_TRUE(cache.write(key, std::string(1000, 'v')));
        // Modification times a clear step apart.
        std::filesystem::last_write_time(cache.pathOf(key), std::filesystem::file_time_type::clock::now() +
                                                                std::chrono::seconds(key[0] == 'f' ? -20 : key[0] == 's' ? -10 : 0));
    }
    ASSERT_TRUE(cache.write("third", std::string(1000, 'v'))); // rewritten: the folder is trimmed again
    EXPECT_EQ(cache.read("first"), std::nullopt);
    EXPECT_NE(cache.read("second"), std::nullopt);
    EXPECT_NE(cache.read("third"), std::nullopt);
}

TEST_F(CacheFolderTest, AFolderThatCannotBeWrittenKeepsNothing)
{
    // Folders cannot be made under /proc, even by root, so the failure does not depend on which
    // user runs the test.
    const CacheFolder cache("/proc/qelm-cache", 1 << 20);
    EXPECT_FALSE(cache.write("k", "v"));
    EXPECT_EQ(cache.read("k"), std::nullopt);
    EXPECT_FALSE(CacheFolder("", 1 << 20).write("k", "v"));
}

// Reads on a thread of its own: nothing when the read does not end within seconds (it blocked).
std::optional<std::optional<std::string>> readWithin(const CacheFolder& cache, const std::string& key, int seconds)
{
    struct Shared {
        std::atomic<bool> done{false};
        std::optional<std::string> bytes;
    };
    // Shared ownership, because the thread is detached and, if the read blocks, outlives this
    // function. For the same reason the lambda captures the cache and the key by value; references
    // would dangle.
    const auto shared = std::make_shared<Shared>();
    std::thread([shared, cache, key] {
        shared->bytes = cache.read(key);
        // Set after bytes: the waiting thread looks at bytes only once it has seen done, and the
        // atomic makes the earlier write visible to it.
        shared->done = true;
    }).detach();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!shared->done && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    // The outer optional is empty only for a read that did not end. A read that ended without
    // finding an entry gives a filled outer optional holding an empty one.
    if (!shared->done)
        return std::nullopt;
    return shared->bytes;
}

// Whatever someone put at an entry's name is passed over without waiting on it, and replaced by
// the next result written where that can be done.
TEST_F(CacheFolderTest, AnythingButAFileAtTheNameIsPassedOverAndReplaced)
{
    const CacheFolder cache(folder_, 1 << 20);
    const std::string key = "k", bytes(1000, 'x');
    // A valid entry under another key, the target for the link case below. Following the link
    // would reach a readable file, yet the read must still give nothing.
    ASSERT_TRUE(cache.write("elsewhere", bytes));
    const std::string path = cache.pathOf(key);
    const struct {
        const char* what;
        std::function<void()> make;
        // What write() must return with this thing at the name, and so also whether a read
        // afterwards finds the bytes.
        bool replaced;
    } cases[] = {
        {"a FIFO", [&] { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); }, true},
        {"an empty folder", [&] { std::filesystem::create_directory(path); }, true},
        {"a link to a good entry", [&] { std::filesystem::create_symlink(cache.pathOf("elsewhere"), path); }, true},
        {"a folder with a file in it", [&] {
             std::filesystem::create_directory(path);
             // The file inside makes the difference from the empty folder above: here write() must
             // report failure and the read after it still finds nothing.
             std::ofstream(path + "/inside") << "someone's";
         }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears what the case before left at the name. For a link this removes the link and not
        // its target, so "elsewhere" stays.
        std::filesystem::remove_all(path);
        c.make();
        const auto read = readWithin(cache, key, 10);
        // An ASSERT, since the next line dereferences read, which is empty when the time ran out.
        ASSERT_TRUE(read.has_value()) << "the read waits";
        EXPECT_EQ(*read, std::nullopt);
        EXPECT_EQ(cache.write(key, bytes), c.replaced);
        EXPECT_EQ(cache.read(key), c.replaced ? std::optional<std::string>(bytes) : std::nullopt);
    }
    std::filesystem::remove_all(path);
}

TEST_F(CacheFolderTest, AnEntryLargerThanTheFolderMayHoldIsNotRead)
{
    ASSERT_TRUE(CacheFolder(folder_, 1 << 20).write("k", std::string(5000, 'x')));
    EXPECT_EQ(CacheFolder(folder_, 4000).read("k"), std::nullopt);
    // A new object with the larger bound still finds the entry, so the refused read above did not
    // remove the file. The bound belongs to the object, the entry to the folder.
    EXPECT_NE(CacheFolder(folder_, 1 << 20).read("k"), std::nullopt);
}

// A temporary whose writer was killed is removed; one being written counts against the bound.
TEST_F(CacheFolderTest, TemporariesOfKilledWritersGoAndLiveOnesCount)
{
    const CacheFolder cache(folder_, 2500);
    ASSERT_TRUE(cache.write("first", std::string(1000, 'v')));
    std::filesystem::last_write_time(cache.pathOf("first"), std::filesystem::file_time_type::clock::now() - std::chrono::seconds(20));
    // The child leaves by _exit, so it runs none of the parent's exit handlers and flushes no
    // copied output. The parent then waits for it, because an ended child keeps its process id
    // until it is reaped.
    pid_t gone = ::fork(); // a process that has ended: its id names no writer
    if (gone == 0)
        ::_exit(0);
    // Must come before the wait: a failed fork gives -1, and waitpid(-1) would wait for any child.
    ASSERT_GT(gone, 0);
    ::waitpid(gone, nullptr, 0);
    const std::string stale = folder_ + "/.0123456789abcdef.cache." + std::to_string(gone) + ".1.tmp";
    // Carries this test's own process id, so its writer counts as still running.
    const std::string live = folder_ + "/.fedcba9876543210.cache." + std::to_string(::getpid()) + ".1.tmp";
    std::ofstream(stale) << std::string(100000, 's');
    std::ofstream(live) << std::string(1000, 'l');
    // This write triggers the clearing. The new entry and the live temporary take 2000 of the 2500
    // bytes; "first", the older entry, would bring them to 3000 and has to go.
    ASSERT_TRUE(cache.write("second", std::string(1000, 'v')));
    EXPECT_FALSE(std::filesystem::exists(stale));
    EXPECT_TRUE(std::filesystem::exists(live));
    EXPECT_EQ(cache.read("first"), std::nullopt); // the live temporary left no room for it
    EXPECT_NE(cache.read("second"), std::nullopt);
}

} // namespace
