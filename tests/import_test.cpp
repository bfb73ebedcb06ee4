// Importing against independent references: files of every kind made by sox and ffmpeg (see
// import/make_import_files.sh), sox's own resampling of them, FFTW for spectra.
#include "import/excerpt.h"
#include "import/formats.h"
#include "import/time_text.h"
#include "state/analysis_state.h"

#include <fftw3.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>
#include <fstream>
#include <sstream>

namespace {

const std::string kDir = QELM_IMPORT_DIR;

std::string at(const std::string& name) { return kDir + "/" + name; }

// The samples of a mono 16-bit WAV file as sox writes it.
std::vector<int16_t> readReference(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::size_t data = bytes.find("data");
    EXPECT_NE(data, std::string::npos) << path;
    std::vector<int16_t> samples;
    for (std::size_t i = data + 8; i + 1 < bytes.size(); i += 2)
        samples.push_back(int16_t(uint8_t(bytes[i]) | uint8_t(bytes[i + 1]) << 8));
    return samples;
}

std::vector<std::pair<std::string, std::string>> listed(const std::string& manifest)
{
    std::ifstream in(at(manifest));
    EXPECT_TRUE(in) << "no import files in " << kDir;
    std::vector<std::pair<std::string, std::string>> rows;
    std::string name, start;
    while (in >> name) {
        start.clear();
        if (in.peek() == ' ')
            in >> start;
        rows.emplace_back(name, start);
    }
    return rows;
}

Excerpt imported(const std::string& name, int64_t start)
{
    ImportResult result = importExcerpt(at(name), start);
    EXPECT_TRUE(result.excerpt) << name << ": " << result.reason;
    return result.excerpt ? std::move(*result.excerpt) : Excerpt{};
}

int worstDifference(const std::vector<int16_t>& ours, const std::vector<int16_t>& reference, std::size_t edge)
{
    int worst = 0;
    for (std::size_t i = edge; i + edge < reference.size(); ++i)
        worst = std::max(worst, std::abs(ours[i] - reference[i]));
    return worst;
}

TEST(Import, LosslessFilesAgreeWithSoxWithinTwo)
{
    const auto rows = listed("lossless.txt");
    ASSERT_GE(rows.size(), 15u);
    for (const auto& [name, start] : rows) {
        const Excerpt excerpt = imported(name, *parseSeconds(start));
        ASSERT_EQ(excerpt.samples.size(), std::size_t(kMaxSamples)) << name;
        EXPECT_EQ(excerpt.clipped, 0) << name;
        // sox's whole file, then cut: within 2 everywhere but the 100 samples at each end.
        const std::vector<int16_t> reference = readReference(at("ref_" + name + ".wav"));
        ASSERT_EQ(reference.size(), excerpt.samples.size()) << name;
        EXPECT_LE(worstDifference(excerpt.samples, reference, 100), 2) << name << " from " << start;
        // sox cutting first: its filter rings from the cut, 400 samples in at rates below 32 kHz.
        const std::vector<int16_t> cutFirst = readReference(at("ref_cut_first_" + name + ".wav"));
        ASSERT_EQ(cutFirst.size(), excerpt.samples.size()) << name;
        const std::size_t edge = excerpt.source.rate < 32000 ? 400 : 100;
        EXPECT_LE(worstDifference(excerpt.samples, cutFirst, edge), 2) << name << " from " << start << ", cut first";
    }
}

// The magnitude of a windowed signal's transform at frequency f (Hz at 44.1 kHz), over the
// window's gain: the amplitude of a tone there.
double amplitudeAt(const std::vector<double>& window, const std::vector<int16_t>& samples, double f)
{
    long double re = 0, im = 0, gain = 0;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const double phase = 2 * M_PI * f * double(i) / 44100;
        re += window[i] * samples[i] * std::cos(phase);
        im -= window[i] * samples[i] * std::sin(phase);
        gain += window[i];
    }
    return double(2 * std::sqrt(re * re + im * im) / gain / 32768);
}

struct Tone {
    double frequency, levelDb;
};

// The tone's frequency from the peak of a Hann window's transform (to 0.01 Hz), its level from a
// flat-top window's there.
Tone toneNear997(const std::vector<int16_t>& samples)
{
    const std::size_t n = samples.size();
    std::vector<double> hann(n), flatTop(n);
    const double a[] = {0.21557895, 0.41663158, 0.277263158, 0.083578947, 0.006947368};
    for (std::size_t i = 0; i < n; ++i) {
        const double x = 2 * M_PI * double(i) / double(n - 1);
        hann[i] = 0.5 - 0.5 * std::cos(x);
        flatTop[i] = a[0] - a[1] * std::cos(x) + a[2] * std::cos(2 * x) - a[3] * std::cos(3 * x) + a[4] * std::cos(4 * x);
    }
    double peak = 990;
    for (const double step : {0.5, 0.05, 0.01}) {
        const double from = peak - 10 * step;
        for (int k = 0; k <= (step == 0.5 ? 28 : 20); ++k) {
            const double f = (step == 0.5 ? 990 : from) + k * step;
            if (amplitudeAt(hann, samples, f) > amplitudeAt(hann, samples, peak))
                peak = f;
        }
    }
    return {peak, 20 * std::log10(amplitudeAt(flatTop, samples, peak))};
}

TEST(Import, LossyFilesKeepTheTonesFrequencyAndLevel)
{
    const auto rows = listed("lossy.txt");
    ASSERT_EQ(rows.size(), 5u);
    for (const auto& [name, start] : rows) {
        const Excerpt excerpt = imported(name, 44100);
        ASSERT_EQ(excerpt.samples.size(), std::size_t(kMaxSamples)) << name;
        const Tone ours = toneNear997(excerpt.samples);
        const Tone ffmpegs = toneNear997(readReference(at("ref_" + name + ".wav")));
        EXPECT_NEAR(ours.frequency, 997.0, 0.1) << name;
        EXPECT_NEAR(ours.levelDb, ffmpegs.levelDb, 0.1) << name;
        EXPECT_NEAR(ours.levelDb, -6.0, 0.5) << name; // and the encoder kept it near where it was
    }
}

TEST(Import, ResamplingLeavesNothingWithin100DbOfA19kHzTone)
{
    const Excerpt excerpt = imported("tone_19k_48000.wav", 44100);
    const int n = int(excerpt.samples.size());
    ASSERT_EQ(n, kMaxSamples);
    // A Kaiser window (beta 20): its side lobes are far below 100 dB.
    std::vector<double> in(static_cast<std::size_t>(n));
    const auto besselI0 = [](double x) {
        double sum = 1, term = 1;
        for (int k = 1; k < 60; ++k) {
            term *= (x / (2 * k)) * (x / (2 * k));
            sum += term;
        }
        return sum;
    };
    for (int i = 0; i < n; ++i) {
        const double r = 2.0 * i / (n - 1) - 1;
        in[std::size_t(i)] = excerpt.samples[std::size_t(i)] * besselI0(20 * std::sqrt(1 - r * r)) / besselI0(20);
    }
    std::vector<fftw_complex> out(std::size_t(n / 2 + 1));
    fftw_plan plan = fftw_plan_dft_r2c_1d(n, in.data(), out.data(), FFTW_ESTIMATE);
    fftw_execute(plan);
    fftw_destroy_plan(plan);
    std::vector<double> power(out.size());
    for (std::size_t k = 0; k < out.size(); ++k)
        power[k] = out[k][0] * out[k][0] + out[k][1] * out[k][1];
    const std::size_t tone = std::size_t(std::max_element(power.begin(), power.end()) - power.begin());
    EXPECT_NEAR(double(tone) * 44100 / n, 19000, 2);
    double worst = 0;
    for (std::size_t k = 0; k < power.size(); ++k)
        if (k + 20 < tone || k > tone + 20)
            worst = std::max(worst, power[k]);
    EXPECT_LT(10 * std::log10(worst / power[tone]), -100);
}

// Half-second pages of a long file join sample for sample, whatever excerpt holds a sample; the
// last page ends where the file does.
TEST(Import, PagesJoinSampleForSample)
{
    const Excerpt first = imported("long_48000_stereo.flac", 0);
    const int64_t length = first.length;
    EXPECT_EQ(length, 4 * 44100 + 13230); // 4.3 s
    std::vector<int16_t> joined;
    int64_t start = 0;
    for (; start + kMaxSamples <= length; start += kMaxSamples) {
        const Excerpt page = imported("long_48000_stereo.flac", start);
        ASSERT_EQ(page.samples.size(), std::size_t(kMaxSamples));
        joined.insert(joined.end(), page.samples.begin(), page.samples.end());
    }
    for (const int64_t straddling : {int64_t(11025), int64_t(3 * kMaxSamples - 7), length - kMaxSamples}) {
        const Excerpt across = imported("long_48000_stereo.flac", straddling);
        ASSERT_EQ(across.samples.size(), std::size_t(kMaxSamples));
        for (std::size_t i = 0; i < across.samples.size() && straddling + int64_t(i) < int64_t(joined.size()); ++i)
            ASSERT_EQ(across.samples[i], joined[std::size_t(straddling) + i]) << "excerpt at " << straddling << ", sample " << i;
    }
    // The file's last samples are those sox gives for its end.
    const Excerpt last = imported("long_48000_stereo.flac", length - kMaxSamples);
    EXPECT_EQ(last.start + int64_t(last.samples.size()), length);
}

// libsndfile cannot seek to some frames of this FLAC file: every half second of it is still
// imported, by one open file paging through it and by files opened for each excerpt, and both
// give the same samples.
TEST(Import, EveryHalfSecondOfAFileTheLibraryCannotSeekEverywhereIsImported)
{
    ImportedFile::Opened opened = ImportedFile::open(at("seek_trap.flac"));
    ASSERT_TRUE(opened.file) << opened.reason;
    const int64_t length = 82 * 44100;
    for (int64_t start = 0; start + kMaxSamples <= length; start += kMaxSamples) {
        const ImportResult paged = opened.file->excerpt(start);
        ASSERT_TRUE(paged.excerpt) << "at " << start << ": " << paged.reason;
        EXPECT_EQ(paged.excerpt->length, length);
        if (start % (40 * kMaxSamples) == 0 || (start > 77 * 44100 && start < 80 * 44100))
            EXPECT_EQ(imported("seek_trap.flac", start).samples, paged.excerpt->samples) << "at " << start;
    }
}

TEST(Import, AWaveFileTheReaderTakesKeepsItsSamples)
{
    const std::string path = std::string(QELM_SOURCE_DIR) + "/samples/speech.wav";
    ImportResult result = importExcerpt(path, 0);
    ASSERT_TRUE(result.excerpt) << result.reason;
    std::vector<int16_t> samples = readReference(path);
    samples.resize(std::min<std::size_t>(samples.size(), kMaxSamples));
    EXPECT_EQ(result.excerpt->samples, samples);
}

TEST(Import, ShortFileGivesItsSamples)
{
    const Excerpt excerpt = imported("short_48000_stereo.wav", 0);
    EXPECT_EQ(excerpt.samples.size(), std::size_t(8820)); // 0.2 s
    EXPECT_EQ(excerpt.length, 8820);
}

TEST(Import, RefusalsSayWhy)
{
    const struct {
        std::string name;
        int64_t start;
        std::string reason; // a part of it; empty: any reason
    } kCases[] = {
        {"none such.wav", 0, "the file cannot be found"},
        {".", 0, "it is not a file"},
        {"empty.wav", 0, "the file is empty"},
        {"noise.bin", 0, "it is in no format that can be imported"},
        {"s16_48000_stereo.wav", 3 * 44100, "the start, 0:03.000, is past its end, 0:03.000"},
        {"s16_48000_stereo.wav", 100 * 44100, "is past its end"},
        {"cut_aac_48000_stereo.m4a", 0, "its index is missing (it was cut short while it was written), so it cannot be read"},
        {"fifo.wav", 0, "it is not a file"}, // and nothing waits for a writer
    };
    const std::string fifo = at("fifo.wav");
    ::unlink(fifo.c_str());
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const auto& refusal : kCases) {
        const ImportResult result = importExcerpt(at(refusal.name), refusal.start);
        EXPECT_FALSE(result.excerpt) << refusal.name;
        EXPECT_FALSE(result.reason.empty()) << refusal.name;
        EXPECT_NE(result.reason.find(refusal.reason), std::string::npos) << refusal.name << ": " << result.reason;
    }
}

// A file cut short (at 60 % of its bytes) gives what can be read: every half second of it, up to
// its last sample, the same samples as the whole file gives there, and the length its header states.
TEST(Import, CutFilesGiveWhatCanBeRead)
{
    const struct {
        const char* name;
        int64_t stated; // frames; 0: the file states none once cut; -1: those the whole file states
    } kCases[] = {
        {"s16_48000_stereo.wav", 3 * 48000},           {"s16_44100_stereo.w64", 2 * 44100},
        {"s24_44100_stereo.aiff", 2 * 44100},          {"s16_48000_stereo_rf64.wav", 2 * 48000},
        {"s24_96000_stereo.flac", 3 * 96000},          {"mp3_44100_stereo.mp3", 3 * 44100},
        {"vorbis_48000_stereo.ogg", 0},                {"opus_48000_stereo.opus", 0},
        {"aac_index_first_48000_stereo.m4a", -1},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        ImportedFile::Opened cut = ImportedFile::open(at(std::string("cut_") + c.name));
        ASSERT_TRUE(cut.file) << cut.reason;
        const ImportResult first = cut.file->excerpt(0);
        ASSERT_TRUE(first.excerpt) << first.reason;
        const SourceFormat& source = first.excerpt->source;
        const int64_t stated = c.stated >= 0 ? c.stated : imported(c.name, 0).source.frames;
        if (stated > 0) {
            // Chunked files state their size in bytes: the header's frames exactly, though the
            // cut falls inside a frame.
            EXPECT_EQ(source.statedFrames, stated);
            EXPECT_GT(source.frames, stated * 4 / 10);
            EXPECT_LT(source.frames, stated * 8 / 10);
        } else {
            EXPECT_EQ(source.statedFrames, source.frames);
            EXPECT_GT(source.frames, 0);
        }
        const int64_t length = first.excerpt->length;
        // The pages, and the half seconds that end at the last sample and a little before it.
        std::vector<int64_t> starts;
        for (int64_t start = 0; start < length; start += kMaxSamples)
            starts.push_back(start);
        for (const int64_t before : {0, 1, 27, 90, 441, 4410})
            if (length - kMaxSamples - before >= 0)
                starts.push_back(length - kMaxSamples - before);
        for (const int64_t start : starts) {
            const ImportResult page = cut.file->excerpt(start);
            ASSERT_TRUE(page.excerpt) << "at " << start << ": " << page.reason;
            EXPECT_EQ(page.excerpt->length, length);
            std::vector<int16_t> whole = imported(c.name, start).samples;
            ASSERT_GE(whole.size(), page.excerpt->samples.size()) << "at " << start;
            whole.resize(page.excerpt->samples.size());
            EXPECT_EQ(page.excerpt->samples, whole) << "at " << start;
        }
    }
}

TEST(Import, TheSourceIsDescribed)
{
    const Excerpt flac = imported("s24_96000_stereo.flac", 0);
    EXPECT_EQ(flac.source.description(), "FLAC (Free Lossless Audio Codec), Signed 24 bit PCM, 96000 Hz, 2 channels, 24 bits, 0:03.000");
    const Excerpt aac = imported("aac_48000_stereo.m4a", 0);
    EXPECT_EQ(aac.source.rate, 48000);
    EXPECT_EQ(aac.source.channels, 2);
    EXPECT_NE(aac.source.description().find("AAC"), std::string::npos) << aac.source.description();
}

TEST(TimeText, ReadsAndWritesPositions)
{
    const struct {
        const char* text;
        std::optional<int64_t> samples;
    } kParsed[] = {{"0", 0},        {"157.5", 157 * 44100 + 22050}, {".25", 11025}, {"2.", 88200},
                   {"0.0000113", 0}, {"0.0000114", 1},              {"", {}},       {".", {}},
                   {"-1", {}},      {"1e3", {}},                    {" 1", {}},     {"1:30", {}}};
    for (const auto& row : kParsed)
        EXPECT_EQ(parseSeconds(row.text), row.samples) << row.text;
    EXPECT_EQ(timeText(0), "0:00.000");
    EXPECT_EQ(timeText(157 * 44100 + 22050), "2:37.500");
    EXPECT_EQ(timeText(3600LL * 44100 + 44), "1:00:00.001");
    EXPECT_EQ(timeText(44100LL * 59 + 44099), "1:00.000");
    const struct {
        const char* text;
        std::optional<int64_t> samples;
    } kTimes[] = {{"70.25", 70 * 44100 + 11025}, {"1:10.250", 70 * 44100 + 11025}, {"1:02:03", 3723 * 44100},
                  {"75:00", 4500 * 44100},       {"0:00:00.5", 22050},                {"1:60", {}},
                  {"1:60:00", {}},               {"1:2:3:4", {}},                     {":30", {}},
                  {"1:", {}},                    {"-1:00", {}},                       {"1:3x", {}},
                  {"", {}}};
    for (const auto& row : kTimes)
        EXPECT_EQ(parseTime(row.text), row.samples) << row.text;
    // However many digits, a start beyond a year reads as what it is.
    EXPECT_EQ(timeText(*parseSeconds("9223372036854775807")), "more than a year");
    EXPECT_EQ(timeText(*parseSeconds("31536000")), "8760:00:00.000");
}

} // namespace

// The list of formats (the dialog's filter, the desktop entry and the manual are made from it)
// agrees with what the decoders read: a file of every ending it names, made by sox or ffmpeg, is
// imported.
TEST(Import, EveryListedFormatIsImported)
{
    const std::vector<std::string> skipped = {"ref_", "cut_", "empty", "short_"};
    for (const ImportFormat& format : kImportFormats) {
        std::istringstream endings(format.endings);
        for (std::string ending; endings >> ending;) {
            std::string made;
            for (const auto& entry : std::filesystem::directory_iterator(QELM_IMPORT_DIR)) {
                const std::string name = entry.path().filename().string();
                const bool isReference = std::any_of(skipped.begin(), skipped.end(), [&](const std::string& p) { return name.rfind(p, 0) == 0; });
                if (!isReference && entry.path().extension() == "." + ending)
                    made = entry.path().string();
            }
            ASSERT_FALSE(made.empty()) << format.name << ": no file ending in ." << ending << " was made to test it";
            const ImportResult result = importExcerpt(made, 0);
            EXPECT_TRUE(result.excerpt) << format.name << ", " << made << ": " << result.reason;
        }
    }
}
