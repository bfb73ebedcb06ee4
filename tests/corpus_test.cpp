// Files written by another program (see corpus/make_corpus.sh): each accepted file gives the
// samples sox decodes from it, each refused one the message sox's reading of it calls for.
#include "state/analysis_state.h"
#include "state/private_heap.h"
#include "state/wave_reader.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

// Goes through the manifest, one file a line: the name, a tab, then either "accept" or the exact
// message the reader must give. Accepted files are compared sample by sample with the .raw file
// beside them.
TEST(Corpus, AgreesWithSox)
{
    const std::string dir = QELM_CORPUS_DIR;
    std::ifstream manifest(dir + "/manifest.tsv");
    ASSERT_TRUE(manifest) << "no corpus in " << dir;
    std::string line;
    int tried = 0, accepted = 0, refused = 0;
    while (std::getline(manifest, line)) {
        const std::size_t tab = line.find('\t');
        const std::string file = line.substr(0, tab), expected = line.substr(tab + 1);
        ++tried;
        m_hHeap = heapCreate();
        const WaveReadResult result = readWaveFile((dir + "/" + file).c_str());
        heapDestroy(m_hHeap);
        m_hHeap = nullptr;
        if (expected != "accept") {
            ++refused;
            // An accepted file has no message, so "accepted" stands in and the failure shows what
            // happened.
            EXPECT_STREQ(result.message ? result.message : "accepted", expected.c_str()) << file;
            continue;
        }
        ++accepted;
        ASSERT_TRUE(result.accepted()) << file << ": " << result.message;
        std::ifstream raw(dir + "/" + file + ".raw", std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(raw)), std::istreambuf_iterator<char>());
        // Two bytes make a sample. Recordings longer than kMaxSamples are expected to stop there
        // and to be marked as cut.
        const long count = std::min<long>(long(bytes.size() / 2), kMaxSamples);
        EXPECT_EQ(result.count, count) << file;
        EXPECT_EQ(result.cut, long(bytes.size() / 2) > kMaxSamples) << file;
        // A wrong count does not end the test above, so the smaller one keeps the loop inside both
        // arrays.
        for (long i = 0; i < std::min(count, result.count); ++i) {
            // Low byte first. The casts prevent sign extension: bytes FF 00 are 255, but a signed
            // char FF would turn them into -1.
            const auto sample = int16_t(uint8_t(bytes[2 * i]) | uint8_t(bytes[2 * i + 1]) << 8);
            ASSERT_EQ(result.samples[i], sample) << file << " sample " << i;
        }
    }
    std::printf("corpus: %d files tried, %d accepted, %d refused\n", tried, accepted, refused);
    // Without these floors an empty or shortened manifest would pass with nothing compared.
    EXPECT_GT(accepted, 5);
    EXPECT_GT(refused, 20);
}

} // namespace
