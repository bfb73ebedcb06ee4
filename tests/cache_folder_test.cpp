// The folder of kept results: what is written is read back whole, anything damaged is not, and the
// folder keeps to its size.
#include "files/cache_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>

namespace {

class CacheFolderTest : public testing::Test {
protected:
    void SetUp() override
    {
        folder_ = std::filesystem::temp_directory_path() / ("qelm_cache_test_" + std::to_string(::getpid()));
        std::filesystem::remove_all(folder_);
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }

    std::string folder_;
};

TEST_F(CacheFolderTest, WhatIsWrittenIsReadBackUnderItsKeyOnly)
{
    const CacheFolder cache(folder_ + "/made/on/demand", 1 << 20);
    const std::string bytes("values\0with a zero", 18);
    ASSERT_TRUE(cache.write("/music/a.flac 1234 99", bytes));
    EXPECT_EQ(cache.read("/music/a.flac 1234 99"), bytes);
    EXPECT_EQ(cache.read("/music/a.flac 1234 100"), std::nullopt); // the file changed since
}

TEST_F(CacheFolderTest, ADamagedCutOrForeignFileIsNotTaken)
{
    const CacheFolder cache(folder_, 1 << 20);
    const std::string key = "k", bytes(1000, 'x');
    const auto spoil = [&](const std::function<void(std::string&)>& how) {
        ASSERT_TRUE(cache.write(key, bytes));
        std::ifstream in(cache.pathOf(key), std::ios::binary);
        std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        how(file);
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
    const CacheFolder cache(folder_, 2500);
    for (const char* key : {"first", "second", "third"}) {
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
    const CacheFolder cache("/proc/qelm-cache", 1 << 20);
    EXPECT_FALSE(cache.write("k", "v"));
    EXPECT_EQ(cache.read("k"), std::nullopt);
    EXPECT_FALSE(CacheFolder("", 1 << 20).write("k", "v"));
}

} // namespace
