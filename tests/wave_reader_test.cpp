/*
 * Tests the WAV reader on files built in memory, on a simulated source of many megabytes, on real
 * paths and on fixtures decoded by sox. Tables of refused and accepted files drive the
 * parameterized tests: a refusal is judged by its exact message and the heap it holds, an
 * acceptance by count, cut flag and samples. The fixture classes share the global m_hHeap, which
 * has to exist before a read and must outlive the use of its samples. Together the cases fix the
 * order of the reader's checks, its limit of 22050 samples and its handling of chunk sizes that
 * don't match the file.
 */
#include "state/wave_reader.h"
#include "state/wave_writer.h"

#include "state/analysis_state.h"
#include "state/byte_source.h"
#include "state/private_heap.h"
#include "wav_builder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

using namespace wav;

namespace {

// The reader takes its blocks from m_hHeap; each test holds one for the length of the read.
class WaveReaderTest : public ::testing::Test {
protected:
    void SetUp() override { m_hHeap = heapCreate(); }
    void TearDown() override
    {
        heapDestroy(m_hHeap);
        // Leaves no stale handle in the global for whatever runs next.
        m_hHeap = nullptr;
    }

    WaveReadResult read(const Bytes& file)
    {
        // The source is gone when this returns, so the samples a test looks at afterwards have to
        // live in the heap, which lasts until TearDown.
        MemoryByteSource source(file);
        return readWaveFile(source);
    }
};

// A file the reader must turn down, with the exact message expected. The name becomes part of the
// test's name, so it must be unique and made of letters, digits and underscores.
struct RefusalCase {
    const char* name;
    Bytes file;
    const char* message;
};

Bytes junk(std::size_t n) { return Bytes(n, 0x5a); }

// n must not exceed b.size(), as nothing here clamps it.
Bytes firstBytes(const Bytes& b, std::size_t n) { return Bytes(b.begin(), b.begin() + long(n)); }

std::vector<RefusalCase> refusalCases()
{
    // 200 bytes of good samples, shared by the cases whose fault lies elsewhere, so that the data
    // can't be the cause of a refusal.
    const Bytes data = dataChunk(ramp(100));
    // Cases with several faults pin the order of the checks: channels before rate
    // (Stereo8Bit22050), rate before bits (Mono48000With8Bits). A chunk counts only inside the
    // size its form declares. In FormatOutsideDeclaredForm that size is 4, just the form type; in
    // DataOutsideDeclaredForm it is 4 + 24, which ends right after the format chunk.
    // FormatEndingBeforeBits keeps 14 bytes (2 + 2 + 4 + 4 + 2), so only the bits field is absent.
    // DataOneByteShort declares 201 bytes but holds 200, with no pad byte to hide the gap.
    return {
        {"EmptyFile", {}, "riff chunk not found"},
        {"NotRiff", concat({chunk("JUNK", junk(40))}), "riff chunk not found"},
        {"RiffOfAnotherForm", riff("AVI ", {fmtChunk(), data}), "riff chunk not found"},
        {"RiffTooShortForFormType", {'R', 'I', 'F', 'F', 2, 0, 0, 0, 'W', 'A'}, "riff chunk not found"},
        {"NoFormatChunk", riff("WAVE", {data}), "format chunk not found"},
        {"FormatOutsideDeclaredForm", concat({chunkDeclaring("RIFF", 4, {'W', 'A', 'V', 'E'}), fmtChunk(), data}),
         "format chunk not found"},
        {"FormatLongerThanFile", riff("WAVE", {chunkDeclaring("fmt ", 1000, fmtPayload(1, 44100, 16))}),
         "can not read format data"},
        {"FormatDeclares4GiB", riff("WAVE", {chunkDeclaring("fmt ", 0xffffffffu, fmtPayload(1, 44100, 16))}),
         "can not read format data"},
        {"Stereo", riff("WAVE", {fmtChunk(2), data}), "Sorry, this program is for single-channel only"},
        {"Stereo8Bit22050", riff("WAVE", {fmtChunk(2, 22050, 8), data}), "Sorry, this program is for single-channel only"},
        {"Mono22050", riff("WAVE", {fmtChunk(1, 22050, 16), data}), "Sorry, this program need 44100 SamplePerSec"},
        {"Mono48000With8Bits", riff("WAVE", {fmtChunk(1, 48000, 8), data}), "Sorry, this program need 44100 SamplePerSec"},
        {"Mono8Bit", riff("WAVE", {fmtChunk(1, 44100, 8), data}), "Sorry, this program need 16 BitsPerSample"},
        {"Mono24Bit", riff("WAVE", {fmtChunk(1, 44100, 24), data}), "Sorry, this program need 16 BitsPerSample"},
        // A short format chunk: the fields it does not hold read as zero.
        {"FormatOfZeroBytes", riff("WAVE", {chunk("fmt ", {}), data}), "Sorry, this program is for single-channel only"},
        {"FormatWithTagOnly", riff("WAVE", {chunk("fmt ", {1, 0}), data}), "Sorry, this program is for single-channel only"},
        {"FormatEndingAfterChannels", riff("WAVE", {chunk("fmt ", {1, 0, 1, 0}), data}),
         "Sorry, this program need 44100 SamplePerSec"},
        {"FormatEndingBeforeBits", riff("WAVE", {chunk("fmt ", firstBytes(fmtPayload(1, 44100, 16), 14)), data}),
         "Sorry, this program need 16 BitsPerSample"},
        {"NoDataChunk", riff("WAVE", {fmtChunk(), chunk("LIST", junk(10))}), "data chunk not found"},
        {"DataBeforeFormat", riff("WAVE", {data, fmtChunk()}), "data chunk not found"},
        {"DataOutsideDeclaredForm",
         concat({chunkDeclaring("RIFF", 4 + 24, concat({{'W', 'A', 'V', 'E'}, fmtChunk()})), data}), "data chunk not found"},
        {"DataCutShort", concat({riff("WAVE", {fmtChunk(), chunkDeclaring("data", 200, samplesPayload(ramp(40)))})}),
         "can not read wave data"},
        {"DataDeclares4GiB", riff("WAVE", {fmtChunk(), chunkDeclaring("data", 0xffffffffu, samplesPayload(ramp(40)))}),
         "can not read wave data"},
        {"DataOneByteShort", riff("WAVE", {fmtChunk(), chunkDeclaring("data", 201, samplesPayload(ramp(100)), false)}),
         "can not read wave data"},
    };
}

// GoogleTest finds this by argument type and prints the name; otherwise a failure would dump the
// raw bytes of the struct.
void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

class WaveRefusalTest : public WaveReaderTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(WaveRefusalTest, RefusesWithItsMessageAndHoldsNoMoreThanTheFile)
{
    const RefusalCase& c = GetParam();
    const WaveReadResult result = read(c.file);
    ASSERT_FALSE(result.accepted());
    EXPECT_STREQ(result.message, c.message);
    EXPECT_EQ(result.samples, nullptr);
    // A declared size must not drive the allocation. FormatDeclares4GiB is a file of 36 bytes, so
    // at most 36 may be held after its refusal, and for EmptyFile nothing at all.
    EXPECT_LE(m_hHeap->bytesHeld, c.file.size());
}

INSTANTIATE_TEST_SUITE_P(Files, WaveRefusalTest, ::testing::ValuesIn(refusalCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// A file the reader must take. count is the number of samples handed back, and cut says whether
// whole samples beyond the limit were left out.
struct AcceptCase {
    const char* name;
    Bytes file;
    long count;
    bool cut;
};

std::vector<AcceptCase> acceptCases()
{
    std::vector<AcceptCase> cases;
    // Lengths on both sides of the limit: 22050 samples fit exactly with cut false, while 22051
    // give back 22050 with cut true.
    const std::pair<const char*, long> counts[] = {{"Samples0", 0},         {"Samples1", 1},
                                                   {"Samples1000", 1000},   {"Samples22049", 22049},
                                                   {"Samples22050", 22050}, {"Samples22051", 22051},
                                                   {"Samples30000", 30000}};
    for (const auto& [name, n] : counts)
        cases.push_back({name, monoWav(ramp(n)), std::min(n, 22050L), n > 22050});

    const Bytes list = chunk("LIST", junk(11)); // odd size: a pad byte follows
    const Bytes data = dataChunk(ramp(300));
    cases.push_back({"ListBeforeFormat", riff("WAVE", {list, fmtChunk(), data}), 300, false});
    cases.push_back({"ListBetweenFormatAndData", riff("WAVE", {fmtChunk(), list, chunk("fact", junk(4)), data}), 300, false});
    // A payload of 17 bytes is followed by a pad byte. A reader that forgot the pad would look for
    // the data chunk one byte too early.
    cases.push_back({"OddFormatChunkWithPad", riff("WAVE", {chunk("fmt ", concat({fmtPayload(1, 44100, 16), {7}})), data}), 300, false});
    // The format tag does not decide acceptance: tag 3 here and 0xfffe in the next case both pass
    // because channels, rate and bits fit.
    cases.push_back({"NonPcmTagReadAs16Bit", riff("WAVE", {fmtChunk(1, 44100, 16, 3), data}), 300, false});
    cases.push_back({"ExtensibleFormatChunk", riff("WAVE", {chunk("fmt ", concat({fmtPayload(1, 44100, 16, 0xfffe), junk(24)})), data}), 300, false});
    cases.push_back({"OtherTopLevelChunkFirst", concat({chunk("JUNK", junk(9)), monoWav(ramp(300))}), 300, false});
    // A RIFF form of another type is skipped as a whole, and the search goes on to the WAVE form
    // behind it.
    cases.push_back({"OtherRiffFormFirst", concat({riff("AVI ", {junk(6)}), monoWav(ramp(300))}), 300, false});
    // 2001 bytes are 1000 samples and one stray byte. The odd byte is dropped and does not count
    // as a cut.
    cases.push_back({"DataOf2001Bytes", riff("WAVE", {fmtChunk(), chunk("data", concat({samplesPayload(ramp(1000)), {9}}))}), 1000, false});
    // The stray byte lies past the 44100 bytes of the limit, yet cut stays false: only a further
    // whole sample sets it, as the 44102 bytes of the next case do.
    cases.push_back({"DataOf44101Bytes", riff("WAVE", {fmtChunk(), chunk("data", concat({samplesPayload(ramp(22050)), {9}}))}), 22050, false});
    cases.push_back({"DataOf44102Bytes", monoWav(ramp(22051)), 22050, true});
    // An oversized RIFF chunk is accepted and its contents end with the file. An oversized data
    // chunk, by contrast, is refused (DataCutShort above).
    cases.push_back({"RiffSizeLargerThanFile", concat({chunkDeclaring("RIFF", 0xfffffff0u, concat({{'W', 'A', 'V', 'E'}, fmtChunk(), data}))}), 300, false});
    return cases;
}

void PrintTo(const AcceptCase& c, std::ostream* os) { *os << c.name; }

class WaveAcceptTest : public WaveReaderTest, public ::testing::WithParamInterface<AcceptCase> {};

TEST_P(WaveAcceptTest, HandsBackTheFirstSamples)
{
    const AcceptCase& c = GetParam();
    const WaveReadResult result = read(c.file);
    // The message is printed on failure, so a wrongly refused file shows its reason.
    ASSERT_TRUE(result.accepted()) << result.message;
    EXPECT_EQ(result.count, c.count);
    EXPECT_EQ(result.cut, c.cut);
    EXPECT_EQ(result.sampleFreq, 44100);
    // Holds for Samples0 too: an accepted file without samples still gives a non-null pointer.
    ASSERT_NE(result.samples, nullptr);
    // Each value of ramp depends only on its index, so a ramp of the shorter count equals the
    // start of the longer one in the file. The same comparison therefore serves files that were
    // cut.
    const std::vector<int16_t> expected = ramp(c.count);
    for (long i = 0; i < c.count; ++i)
        ASSERT_EQ(result.samples[i], expected[i]) << "sample " << i;
    // 44100 bytes are 22050 samples of two bytes, and 16 is the size of a plain format payload.
    // The bound keeps the reader from holding data beyond the limit for the longer files.
    EXPECT_LE(m_hHeap->bytesHeld, 16u + 44100u);
}

INSTANTIATE_TEST_SUITE_P(Files, WaveAcceptTest, ::testing::ValuesIn(acceptCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(WaveReaderTest, NegativeFullScaleSamplesKeepTheirValue)
{
    // The extremes show errors of sign or byte order: -32768 is stored as the bytes 00 80 and
    // 32767 as ff 7f.
    const WaveReadResult result = read(monoWav({-32768, 32767, -1, 0}));
    ASSERT_TRUE(result.accepted());
    EXPECT_EQ(result.samples[0], -32768);
    EXPECT_EQ(result.samples[1], 32767);
    EXPECT_EQ(result.samples[2], -1);
}

TEST_F(WaveReaderTest, WithoutAHeapTheFormatRecordCannotBeMade)
{
    // Drops the heap that SetUp made. The global is nulled so that TearDown doesn't hand the
    // destroyed heap on a second time.
    heapDestroy(m_hHeap);
    m_hHeap = nullptr;
    // The file itself is good, so the refusal comes from the allocation alone, and the format
    // record is the first block to need it.
    EXPECT_STREQ(read(monoWav(ramp(10))).message, "can not alloc heap memory for format data");
}

// What the writer writes, the reader takes back sample for sample, in the layout a WAV file of
// this kind has (44-byte header).
TEST_F(WaveReaderTest, WrittenFilesReadBackSampleForSample)
{
    for (const long n : {0L, 1L, 1000L, 22050L, 22051L}) {
        std::vector<int16_t> samples(static_cast<std::size_t>(n));
        // 7919 is odd, so the values repeat only after 65536 steps and no two samples of a file
        // are equal. The first is -32768, the second -24849. A sample that was lost or shifted
        // would show.
        for (long i = 0; i < n; ++i)
            samples[std::size_t(i)] = int16_t((i * 7919) % 65536 - 32768);
        const std::string bytes = waveFileBytes(samples.data(), n);
        // 44 is 12 for the RIFF header and form type, 24 for the format chunk and 8 for the data
        // header.
        ASSERT_EQ(bytes.size(), std::size_t(44 + 2 * n));
        EXPECT_EQ(Bytes(bytes.begin(), bytes.end()), monoWav(samples)); // the tests' own builder
        const WaveReadResult result = read(Bytes(bytes.begin(), bytes.end()));
        ASSERT_TRUE(result.accepted()) << result.message;
        // The writer keeps all 22051 samples, as the size check shows; only the reader stops at
        // 22050.
        EXPECT_EQ(result.count, std::min(n, 22050L));
        for (long i = 0; i < result.count; ++i)
            ASSERT_EQ(result.samples[i], samples[std::size_t(i)]) << n << ": " << i;
    }
}

// A file of size bytes, zero but for a few pieces placed at given offsets. Counts the reads and the
// bytes they ask for, so a chunk search that walks empty chunks one read at a time, or reads the
// payloads it skips, shows.
class SparseSource final : public ByteSource {
public:
    // Where pieces overlap, the later one wins, as readAt copies them in order.
    SparseSource(uint64_t size, std::vector<std::pair<uint64_t, Bytes>> pieces) : size_(size), pieces_(std::move(pieces)) {}
    uint64_t size() const override { return size_; }
    std::size_t readAt(uint64_t offset, void* into, std::size_t count) override
    {
        ++reads;
        // Has to come before the subtraction below, which is unsigned and would wrap to a huge
        // count for an offset past the end. Such a read still counts in reads.
        if (offset >= size_)
            return 0;
        // Shortens a read that crosses the end: at offset 96 of 100 bytes, a request for 8 gives
        // 4.
        const std::size_t n = std::size_t(std::min<uint64_t>(count, size_ - offset));
        auto* out = static_cast<uint8_t*>(into);
        std::fill(out, out + n, 0);
        // Lays the pieces over the zeros, taking just the bytes that fall in the window. For a
        // piece of 8 bytes at 12 and a read of 4 at 16, its bytes 4 to 7 go to out[0] to out[3].
        // The work grows with the pieces, not with the size of the file.
        for (const auto& [at, bytes] : pieces_)
            for (std::size_t i = 0; i < bytes.size(); ++i)
                if (at + i >= offset && at + i < offset + n)
                    out[at + i - offset] = bytes[i];
        // Adds the shortened count, so bytes requested beyond the end are not included.
        bytesAskedFor += n;
        return n;
    }
    long reads = 0;
    uint64_t bytesAskedFor = 0;

private:
    uint64_t size_;
    std::vector<std::pair<uint64_t, Bytes>> pieces_;
};

// The largest size a RIFF header can declare, so whatever follows in these files lies inside the
// form.
const Bytes kOpenEndedWaveHeader = {'R', 'I', 'F', 'F', 0xff, 0xff, 0xff, 0xff, 'W', 'A', 'V', 'E'};

TEST_F(WaveReaderTest, ZerosAreWalkedABlockAtATime)
{
    // Eight zero bytes read as a chunk with an empty id and size 0, so 8 MiB hold 1048576 of them.
    // In blocks of 65536 the file takes 128 reads, and the check below allows 4 more.
    constexpr uint64_t kSize = 8u << 20;
    for (const bool withHeader : {false, true}) {
        SparseSource source(kSize, {{0, withHeader ? kOpenEndedWaveHeader : Bytes{}}});
        const WaveReadResult result = readWaveFile(source);
        EXPECT_STREQ(result.message, withHeader ? "format chunk not found" : "riff chunk not found");
        // One 8-byte read per empty chunk would be a million reads.
        EXPECT_LE(source.reads, long(kSize / 65536) + 4);
        // One block of slack over the file size: the walk may not read the same stretches again
        // and again.
        EXPECT_LE(source.bytesAskedFor, kSize + 65536);
    }
}

TEST_F(WaveReaderTest, AHugeChunkIsSkippedWithoutReadingIt)
{
    // Nearly 4 GiB: a JUNK chunk of almost all of it, then the format and data chunks.
    const uint32_t junkSize = 0xfffff000u;
    // With an empty payload this is just the 8-byte header; the declared content is left to the
    // source's zeros.
    const Bytes junkHeader = chunkDeclaring("JUNK", junkSize, {});
    const Bytes tail = concat({fmtChunk(), dataChunk(ramp(100))});
    // 12 bytes of RIFF header and form type, 8 of chunk header, then the payload: 0xfffff014. The
    // tail of 232 bytes ends at 0xfffff0fc, still inside the form's declared size. The junk size
    // is even, so no pad byte shifts the tail.
    const uint64_t tailAt = 12 + 8 + uint64_t(junkSize);
    SparseSource source(tailAt + tail.size(), {{0, kOpenEndedWaveHeader}, {12, junkHeader}, {tailAt, tail}});
    const WaveReadResult result = readWaveFile(source);
    ASSERT_TRUE(result.accepted()) << result.message;
    EXPECT_EQ(result.count, 100);
    // Four blocks are enough for the headers and the 200 bytes of samples; reading the skipped
    // payload would take nearly 4 GiB.
    EXPECT_LE(source.bytesAskedFor, 4u * 65536);
}

// Paths on disk: only regular files are opened, and nothing blocks.
class WaveReaderPathTest : public WaveReaderTest {
protected:
    void SetUp() override
    {
        WaveReaderTest::SetUp();
        // The process id keeps test processes that run at the same time out of each other's
        // directory.
        dir = std::filesystem::temp_directory_path() / ("qelm-reader-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
    }
    void TearDown() override
    {
        std::filesystem::remove_all(dir);
        WaveReaderTest::TearDown();
    }
    std::string write(const std::string& name, const Bytes& bytes)
    {
        const auto path = dir / name;
        // The temporary stream is closed at the end of the statement, so the bytes are on file
        // before the path is handed out.
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        return path.string();
    }
    std::filesystem::path dir;
};

TEST_F(WaveReaderPathTest, ReadsARegularFileWhateverItsName)
{
    // The bytes ff and fe are not valid UTF-8, so the path must reach the system unchanged,
    // without conversion to text.
    const std::string path = write("a name with spaces \xff\xfe.wav", monoWav(ramp(500)));
    const WaveReadResult result = readWaveFile(path.c_str());
    ASSERT_TRUE(result.accepted()) << result.message;
    EXPECT_EQ(result.count, 500);
}

TEST_F(WaveReaderPathTest, AnythingButAReadableRegularFileIsNotFound)
{
    // Nobody writes to this pipe, so a plain blocking open for reading would hang the test instead
    // of failing it.
    const std::string fifo = (dir / "fifo").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& path : {(dir / "missing.wav").string(), dir.string(), fifo, std::string("/dev/null"),
                                    std::string(4000, 'x'), std::string()})
        EXPECT_STREQ(readWaveFile(path.c_str()).message, "file not found") << path.substr(0, 80);
}

TEST_F(WaveReaderPathTest, AnEmptyFileHasNoRiffChunk)
{
    // The file can be opened, so the refusal comes from its content and differs from "file not
    // found".
    EXPECT_STREQ(readWaveFile(write("empty.wav", {}).c_str()).message, "riff chunk not found");
}

TEST_F(WaveReaderPathTest, AnUnreadableFileIsNotFound)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "root reads every file";
    // TearDown can still delete the locked file, since removal depends on the rights of the
    // directory, not those of the file.
    const std::string path = write("locked.wav", monoWav(ramp(10)));
    ::chmod(path.c_str(), 0);
    EXPECT_STREQ(readWaveFile(path.c_str()).message, "file not found");
}

// Files written by sox (see fixtures/make_fixtures.sh); each accepted one has a .raw twin that sox
// decoded to signed 16-bit little-endian samples.
struct FixtureCase {
    const char* file;
    // Null for a file that must be accepted and compared with its .raw twin.
    const char* message;
};

void PrintTo(const FixtureCase& c, std::ostream* os) { *os << c.file; }

class WaveFixtureTest : public WaveReaderTest, public ::testing::WithParamInterface<FixtureCase> {};

TEST_P(WaveFixtureTest, AgreesWithSox)
{
    const std::string base = std::string(QELM_SOURCE_DIR) + "/tests/fixtures/" + GetParam().file;
    const WaveReadResult result = readWaveFile((base + ".wav").c_str());
    if (GetParam().message) {
        EXPECT_STREQ(result.message, GetParam().message);
        return;
    }
    ASSERT_TRUE(result.accepted()) << result.message;
    std::ifstream raw(base + ".raw", std::ios::binary);
    ASSERT_TRUE(raw) << base << ".raw";
    std::vector<char> bytes((std::istreambuf_iterator<char>(raw)), std::istreambuf_iterator<char>());
    // Two bytes make a sample. The minimum applies the reader's limit to the twin, which may hold
    // more.
    const long expected = std::min<long>(long(bytes.size() / 2), 22050);
    ASSERT_EQ(result.count, expected);
    for (long i = 0; i < expected; ++i) {
        // The casts to uint8_t matter where char is signed: a low byte of 0x80 or more would
        // otherwise extend its sign over the high byte. The bytes 18 fc give 0xfc18, which is
        // -1000.
        const int16_t s = int16_t(uint8_t(bytes[2 * i]) | uint8_t(bytes[2 * i + 1]) << 8);
        ASSERT_EQ(result.samples[i], s) << "sample " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Sox, WaveFixtureTest,
                         ::testing::Values(FixtureCase{"sox_mono_44100_16", nullptr},
                                           FixtureCase{"sox_mono_44100_16_long", nullptr},
                                           FixtureCase{"sox_stereo_44100_16", "Sorry, this program is for single-channel only"},
                                           FixtureCase{"sox_mono_22050_16", "Sorry, this program need 44100 SamplePerSec"},
                                           FixtureCase{"sox_mono_44100_8", "Sorry, this program need 16 BitsPerSample"},
                                           FixtureCase{"sox_mono_44100_float", "Sorry, this program need 16 BitsPerSample"},
                                           FixtureCase{"sox_aiff", "riff chunk not found"}),
                         [](const auto& info) { return std::string(info.param.file); });

} // namespace
