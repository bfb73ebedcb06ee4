#include "import/module_entry.h"

#include "import/decoder.h"
#include "import/time_text.h"
#include "state/analysis_state.h"

#include <soxr.h>
#include <sndfile.h>
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numeric>
#include <sys/stat.h>

namespace {

constexpr int64_t kStretch = kMaxSamples; // the fixed stretches resampling is done in
constexpr int kLowestRate = 1000, kHighestRate = 768000, kMostChannels = 64;

// libsoxr picks a vector engine by the processor; its plain engine gives the same samples on every
// x86-64, as the maps are. Version 0.1.3 offers no setting for that but the variable
// SOXR_USE_SIMD64, read in soxr_create alone: it is set for that call only and put back at once.
soxr_t createPortableResampler(int rate, soxr_error_t* error, const soxr_io_spec_t& io, const soxr_quality_spec_t& quality)
{
    const char* held = std::getenv("SOXR_USE_SIMD64");
    const std::optional<std::string> before = held ? std::optional<std::string>(held) : std::nullopt;
    ::setenv("SOXR_USE_SIMD64", "0", 1);
    soxr_t resampler = soxr_create(rate, kSampleRate, 1, error, &io, &quality, nullptr);
    if (before)
        ::setenv("SOXR_USE_SIMD64", before->c_str(), 1);
    else
        ::unsetenv("SOXR_USE_SIMD64");
    return resampler;
}

int64_t floorDiv(int64_t a, int64_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

// How far the resampler's filter reaches, in samples at 44.1 kHz: a sample made within this of the
// input's end depends on input beyond it. Measured at 16 bits: 90 samples at 48 to 768 kHz, and
// about 95 input samples when raising the rate (520 at 8 kHz, 4,321 at 1 kHz); twice that.
int64_t filterReach(int rate) { return 200 * std::max<int64_t>(1, (kSampleRate + rate - 1) / rate); }

class Resampled {
public:
    explicit Resampled(Decoder& decoder) : decoder_(decoder), rate_(decoder.format().rate)
    {
        const int common = std::gcd(rate_, kSampleRate);
        periodIn_ = rate_ / common;
        periodOut_ = kSampleRate / common;
        length_ = (decoder.format().frames * kSampleRate + rate_ / 2) / rate_;
        // A file cut short ends where the whole file goes on: the samples made within the
        // filter's reach of the cut would differ from the whole file's, so they are left out.
        if (decoder.format().statedFrames > 0 && rate_ != kSampleRate)
            length_ = std::max<int64_t>(0, length_ - filterReach(rate_));
    }

    int64_t length() const { return length_; }

    // Samples [first, first + count) of the whole file at 44.1 kHz, appended to out.
    bool append(int64_t first, int64_t count, std::vector<double>& out, std::string& reason)
    {
        for (int64_t stretch = first / kStretch; stretch * kStretch < first + count; ++stretch) {
            const std::vector<double>* held = kept(stretch);
            if (!held) {
                std::vector<double> samples;
                if (!resampleStretch(stretch, samples, reason))
                    return false;
                held = &keep(stretch, std::move(samples));
            }
            const std::vector<double>& samples = *held;
            const int64_t from = std::max(first, stretch * kStretch) - stretch * kStretch;
            const int64_t to = std::min(first + count, stretch * kStretch + int64_t(samples.size())) - stretch * kStretch;
            if (from < to)
                out.insert(out.end(), samples.begin() + from, samples.begin() + to);
        }
        return true;
    }

private:
    // The last few stretches made are kept: a page back, or an excerpt that overlaps the last one,
    // reads and resamples nothing again.
    static constexpr std::size_t kKeptStretches = 4;
    struct KeptStretch {
        int64_t n;
        std::vector<double> samples;
    };

    const std::vector<double>* kept(int64_t n) const
    {
        for (const KeptStretch& stretch : kept_)
            if (stretch.n == n)
                return &stretch.samples;
        return nullptr;
    }

    const std::vector<double>& keep(int64_t n, std::vector<double> samples)
    {
        if (kept_.size() == kKeptStretches)
            kept_.erase(kept_.begin()); // the oldest
        kept_.push_back({n, std::move(samples)});
        return kept_.back().samples;
    }

    // Stretch n: samples [n * kStretch, (n + 1) * kStretch) of the whole, fewer at its end.
    bool resampleStretch(int64_t n, std::vector<double>& samples, std::string& reason)
    {
        const int64_t first = n * kStretch, end = std::min(first + kStretch, length_);
        if (rate_ == kSampleRate)
            return readAll(first, end - first, samples, reason);

        // A margin of a tenth of a second either side, or the filter's reach where that is more
        // (below about 2 kHz). The read starts on a sample that falls exactly on a 44.1 kHz
        // sample, so the output is on the whole file's grid.
        const int64_t margin = std::max<int64_t>(kSampleRate / 10, filterReach(rate_));
        const int64_t periods = std::max<int64_t>(0, floorDiv(first - margin, periodOut_));
        const int64_t readFrom = periods * periodIn_, outFrom = periods * periodOut_;
        const int64_t readTo = std::min(decoder_.format().frames, ((end + margin) * rate_ + kSampleRate - 1) / kSampleRate);
        std::vector<double> input;
        if (!readAll(readFrom, readTo - readFrom, input, reason))
            return false;

        soxr_error_t error = nullptr;
        const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT64_I, SOXR_FLOAT64_I);
        const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_VHQ, 0);
        soxr_t resampler = createPortableResampler(rate_, &error, io, quality);
        if (!resampler) {
            reason = error;
            return false;
        }
        // Room for all the input gives, so that soxr takes all of it before it is told the end.
        std::vector<double> output(std::size_t((readTo - readFrom) * kSampleRate / rate_ + 1024));
        std::size_t taken = 0, total = 0;
        for (;;) {
            std::size_t used = 0, made = 0;
            const bool ended = taken == input.size();
            soxr_process(resampler, ended ? nullptr : input.data() + taken, input.size() - taken, &used,
                         output.data() + total, output.size() - total, &made);
            taken += used;
            total += made;
            if ((ended && made == 0) || total == output.size() || (!ended && used == 0 && made == 0))
                break;
        }
        soxr_delete(resampler);
        const int64_t skip = first - outFrom, have = std::min<int64_t>(int64_t(total) - skip, end - first);
        samples.assign(output.begin() + skip, output.begin() + skip + std::max<int64_t>(0, have));
        return true;
    }

    // Frames [first, first + count), all of them: a file that ends before its stated length is cut short.
    bool readAll(int64_t first, int64_t count, std::vector<double>& samples, std::string& reason)
    {
        if (!decoder_.read(first, count, samples, reason))
            return false;
        if (int64_t(samples.size()) < count) {
            reason = "the file is cut short: it holds less than its header says";
            return false;
        }
        return true;
    }

    Decoder& decoder_;
    int rate_;
    int64_t periodIn_ = 1, periodOut_ = 1, length_ = 0;
    std::vector<KeptStretch> kept_;
};

// Rounded to 16 bits without dither, clipped, and the clipped ones counted.
std::vector<int16_t> toSixteenBits(const std::vector<double>& samples, long& clipped)
{
    std::vector<int16_t> out(samples.size());
    clipped = 0;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const double scaled = std::nearbyint(samples[i] * 32768.0);
        if (scaled > 32767.0 || scaled < -32768.0 || std::isnan(scaled)) {
            ++clipped;
            out[i] = scaled < 0 ? -32768 : 32767;
        } else {
            out[i] = int16_t(scaled);
        }
    }
    return out;
}

// An open file: its decoder, and the whole of it as seen at 44.1 kHz.
struct OpenImport {
    std::unique_ptr<Decoder> decoder;
    Resampled whole;
    explicit OpenImport(std::unique_ptr<Decoder> opened) : decoder(std::move(opened)), whole(*decoder) {}
};

std::unique_ptr<OpenImport> openImport(const std::string& path, int channel, std::string& reason)
{
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0)
        reason = "the file cannot be found";
    else if (!S_ISREG(status.st_mode))
        reason = "it is not a file";
    else if (status.st_size == 0)
        reason = "the file is empty";
    if (!reason.empty())
        return nullptr;

    OpenedDecoder opened = openDecoder(path);
    if (!opened.decoder) {
        reason = opened.reason;
        return nullptr;
    }
    const SourceFormat& source = opened.decoder->format();
    if (source.rate < kLowestRate || source.rate > kHighestRate)
        reason = "its rate, " + std::to_string(source.rate) + " Hz, is outside 1000 to 768000 Hz";
    else if (source.channels > kMostChannels)
        reason = "it has " + std::to_string(source.channels) + " channels; at most 64 can be read";
    if (!reason.empty())
        return nullptr;
    opened.decoder->chooseChannel(channel);
    return std::make_unique<OpenImport>(std::move(opened.decoder));
}

ImportResult readExcerpt(OpenImport& open, int64_t start)
{
    Resampled& whole = open.whole;
    if (start < 0 || start >= whole.length())
        return {std::nullopt, "the start, " + timeText(start) + ", is past its end, " + timeText(whole.length())};
    std::vector<double> samples;
    std::string reason;
    if (!whole.append(start, std::min<int64_t>(kMaxSamples, whole.length() - start), samples, reason))
        return {std::nullopt, reason};
    if (samples.empty())
        return {std::nullopt, "the file holds no sound"};

    Excerpt excerpt;
    excerpt.samples = toSixteenBits(samples, excerpt.clipped);
    excerpt.start = start;
    excerpt.length = whole.length();
    excerpt.source = open.decoder->format();
    excerpt.channel = open.decoder->channel();
    return {std::move(excerpt), {}};
}

} // namespace

extern "C" void* qelmOpenImport(const char* path, int channel, std::string* reason)
{
    return openImport(path, channel, *reason).release();
}

extern "C" void qelmReadExcerpt(void* file, int64_t start, ImportResult* answer)
{
    *answer = readExcerpt(*static_cast<OpenImport*>(file), start);
}

extern "C" void qelmCloseImport(void* file) { delete static_cast<OpenImport*>(file); }

extern "C" void qelmSummarise(const OverviewRequest* request, const OverviewMade* made, const std::atomic<bool>* cancelled,
                              OverviewOutcome* outcome)
{
    *outcome = summarise(*request, *made, *cancelled);
}

extern "C" void qelmLibraryVersions(std::string* versions)
{
    const unsigned format = avformat_version(), codec = avcodec_version();
    const auto dotted = [](unsigned v) { return std::to_string(v >> 16) + "." + std::to_string((v >> 8) & 0xff) + "." + std::to_string(v & 0xff); };
    *versions = std::string(sf_version_string()) + ", " + soxr_version() + ", libavformat " + dotted(format) +
                ", libavcodec " + dotted(codec);
}
