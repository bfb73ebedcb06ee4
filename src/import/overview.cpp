#include "import/overview.h"

#include "import/decoder.h"
#include "import/overview_spectrum.h"

#include <algorithm>
#include <memory>
#include <cmath>
#include <mutex>
#include <thread>

namespace {

constexpr int kHop = kSpectrumWindow / 2; // windows overlap by half: under Hann, each frame counts the same
constexpr int kBinsPerBand = kSpectrumBins / kOverviewBands;
constexpr int64_t kReadPiece = 65536;
constexpr int64_t kSettle = 8192;
constexpr int kStretches = 4;
constexpr float kSilentDb = -200;
constexpr double kFullScale = 32767.0 / 32768; // a 16-bit file's largest sample

// Makes a piece's columns one after another, reading the file straight on. The windows lie on one
// grid for the whole request, their centres kHop apart from its first frame; a column takes the
// windows centred in it (one centred on its middle when it is narrower than kHop), so that every
// frame is counted, and each band keeps the highest power of those windows: a short sound shows
// at its own level. Frames before the file's start or past its end count as silence.
class ColumnMaker {
public:
    ColumnMaker(Decoder& decoder, const OverviewRequest& request, const std::atomic<bool>& cancelled)
        : decoder_(decoder), request_(request), cancelled_(cancelled)
    {
    }

    int64_t startOf(int c) const { return request_.first + int64_t(c) * request_.count / request_.columns; }

    // Column c, or false where the file stops being readable (readable() says where).
    bool make(int c, OverviewColumn& column)
    {
        const int64_t from = startOf(c), to = startOf(c + 1);
        // The windows' starts: from firstWindow on, kHop apart, `windows` of them.
        const int64_t firstCentre = request_.first + roundUp(from - request_.first, kHop);
        const int64_t endCentre = request_.first + roundUp(to - request_.first, kHop);
        int64_t window = firstCentre - kHop;
        int64_t windows = (endCentre - firstCentre) / kHop;
        if (windows == 0) {
            window = (from + to) / 2 - kHop;
            windows = 1;
        }
        if (!started_) {
            // A lossy decoder that starts mid-file needs a few of its frames to settle: reading
            // starts that far before, so that every piece gives the samples a read from the start
            // would.
            heldEnd_ = std::max<int64_t>(0, std::min(from, window) - (from > request_.first ? kSettle : 0));
            held_ = heldEnd_;
            started_ = true;
        }
        std::array<double, kSpectrumBins> power{};
        double low = 0, high = 0, peak = -1, stretchSquares = 0;
        int64_t stretchFrames = 0;
        bool any = false;
        column.clipped = column.quietFrames = 0;
        for (int64_t at = from;;) {
            if (cancelled_.load(std::memory_order_relaxed))
                return false;
            // The column's own frames held so far: its envelope and its figures, a stretch of the
            // windows' grid at a time (the stretch ends at the next multiple of kHop from the
            // request's first frame, or at the column's end).
            while (at < std::min(to, heldEnd_)) {
                const int64_t stretchEnd = std::min({to, heldEnd_, at + kHop - (at - request_.first) % kHop});
                const double* values = frames_.data() + (at - held_);
                const int64_t n = stretchEnd - at;
                double squares = 0, stretchLow = values[0], stretchHigh = values[0];
                int64_t clipped = 0;
                for (int64_t i = 0; i < n; ++i) {
                    const double value = values[i];
                    stretchLow = std::min(stretchLow, value);
                    stretchHigh = std::max(stretchHigh, value);
                    squares += value * value;
                    clipped += std::abs(value) >= kFullScale;
                }
                // The first frame of the column with its largest magnitude.
                const double stretchPeak = std::max(-stretchLow, stretchHigh);
                if (stretchPeak > peak) {
                    peak = stretchPeak;
                    column.peakFrame = at + (std::find_if(values, values + n, [&](double v) { return std::abs(v) == stretchPeak; }) - values);
                }
                low = any ? std::min(low, stretchLow) : stretchLow;
                high = any ? std::max(high, stretchHigh) : stretchHigh;
                any = true;
                column.clipped += clipped;
                stretchSquares += squares;
                stretchFrames += n;
                at = stretchEnd;
                if ((at - request_.first) % kHop == 0 || at == to) {
                    if (stretchSquares < kQuietMeanSquare * double(stretchFrames))
                        column.quietFrames += stretchFrames;
                    stretchSquares = 0;
                    stretchFrames = 0;
                }
            }
            // The windows whose frames are all held, or lie past the file's end.
            for (; windows > 0 && (window + kSpectrumWindow <= heldEnd_ || ended_); window += kHop, --windows)
                addWindow(window, power);
            if (at >= to && windows == 0)
                break;
            if (ended_) { // the file ends inside the column
                readable_ = std::min(readable_, heldEnd_);
                return false;
            }
            forget(std::min(at, std::max<int64_t>(window, 0)));
            if (!readOn())
                return false;
        }
        column.low = float(low);
        column.high = float(high);
        for (int b = 0; b < kOverviewBands; ++b) {
            const double most = *std::max_element(power.begin() + b * kBinsPerBand, power.begin() + (b + 1) * kBinsPerBand);
            column.db[std::size_t(b)] = most > 0 ? float(10 * std::log10(most)) : kSilentDb;
        }
        return true;
    }

    int64_t readable() const { return readable_; }
    const std::string& reason() const { return reason_; }

private:
    // The least multiple of step at or above value.
    static int64_t roundUp(int64_t value, int64_t step) { return value >= 0 ? (value + step - 1) / step * step : -(-value / step * step); }

    // The window that starts at frame `start`: each bin keeps its highest power.
    void addWindow(int64_t start, std::array<double, kSpectrumBins>& power)
    {
        std::array<double, kSpectrumWindow> frames{};
        const int64_t from = std::max(start, held_), to = std::min(start + kSpectrumWindow, heldEnd_);
        if (from < to)
            std::copy(frames_.begin() + (from - held_), frames_.begin() + (to - held_), frames.begin() + (from - start));
        std::array<double, kSpectrumBins> window;
        windowedPower(frames.data(), window.data());
        for (int k = 0; k < kSpectrumBins; ++k)
            power[std::size_t(k)] = std::max(power[std::size_t(k)], window[std::size_t(k)]);
    }

    // Frames before `frame` are no longer needed.
    void forget(int64_t frame)
    {
        if (frame - held_ < kReadPiece)
            return;
        frames_.erase(frames_.begin(), frames_.begin() + (frame - held_));
        held_ = frame;
    }

    // The next piece of the file after what is held; false where it cannot be read.
    bool readOn()
    {
        if (!decoder_.read(heldEnd_, kReadPiece, piece_, reason_)) {
            readable_ = std::min(readable_, heldEnd_);
            return false;
        }
        frames_.insert(frames_.end(), piece_.begin(), piece_.end());
        heldEnd_ += int64_t(piece_.size());
        ended_ = int64_t(piece_.size()) < kReadPiece;
        if (ended_)
            readable_ = std::min(readable_, heldEnd_);
        return true;
    }

    Decoder& decoder_;
    const OverviewRequest& request_;
    const std::atomic<bool>& cancelled_;
    bool started_ = false, ended_ = false;
    int64_t held_ = 0, heldEnd_ = 0; // frames_ holds the file's frames [held_, heldEnd_)
    std::vector<double> frames_, piece_;
    std::string reason_;
    int64_t readable_ = INT64_MAX;
};

} // namespace

OverviewOutcome summariseWith(const OpenDecoder& open, const OverviewRequest& request, const OverviewMade& made,
                              const std::atomic<bool>& cancelled)
{
    OverviewOutcome outcome;
    OpenedDecoder first = open();
    if (!first.decoder) {
        outcome.reason = first.reason;
        return outcome;
    }
    // A file cut short is shown at the length its header states; reading stops where it is cut.
    const SourceFormat& format = first.decoder->format();
    outcome.rate = format.rate;
    outcome.channels = format.channels;
    outcome.format = format.container;
    outcome.frames = format.statedFrames > 0 ? format.statedFrames : format.frames;
    outcome.cut = format.statedFrames > 0;
    OverviewRequest asked = request;
    if (asked.count <= 0)
        asked.count = std::max<int64_t>(0, outcome.frames - asked.first);
    outcome.count = asked.count;
    if (made.began)
        made.began(outcome.rate, outcome.frames, asked.count);
    if (asked.columns <= 0 || asked.count <= 0)
        return outcome;

    // A file cut short is read up to the column where it stops, in as many pieces as a whole one.
    int columns = asked.columns;
    int64_t readable = asked.first + asked.count;
    if (outcome.cut && format.frames < readable) {
        readable = std::max(format.frames, asked.first);
        columns = int(std::min<int64_t>(asked.columns, (readable - asked.first) * asked.columns / asked.count + 1));
    }
    // The columns fall in a fixed number of stretches, each read by a decoder of its own from its
    // start: some lossy decoders give samples that depend on where decoding began (AAC's noise
    // substitution draws from a generator that runs on from there), so the stretches, not the
    // threads, decide it, and the overview is the same on any number of cores.
    const int stretches = std::min(kStretches, columns);
    const int pieces = std::clamp(asked.pieces, 1, stretches);
    std::atomic<int> nextStretch{0};
    std::mutex mutex;
    std::string reason;
    const auto piece = [&](std::unique_ptr<Decoder> decoder) {
        for (int stretch; (stretch = nextStretch++) < stretches && !cancelled.load(std::memory_order_relaxed); decoder.reset()) {
            if (!decoder) {
                OpenedDecoder opened = open();
                if (!opened.decoder) {
                    const std::lock_guard lock(mutex);
                    readable = asked.first;
                    reason = opened.reason;
                    return;
                }
                decoder = std::move(opened.decoder);
            }
            ColumnMaker maker(*decoder, asked, cancelled);
            const int from = columns * stretch / stretches, to = columns * (stretch + 1) / stretches;
            for (int c = from; c < to && !cancelled.load(std::memory_order_relaxed); ++c) {
                OverviewColumn column;
                if (!maker.make(c, column)) {
                    if (cancelled.load(std::memory_order_relaxed))
                        return;
                    const std::lock_guard lock(mutex);
                    readable = std::min(readable, maker.readable());
                    if (reason.empty())
                        reason = maker.reason();
                    break;
                }
                made.made(c, column);
            }
        }
    };
    std::vector<std::thread> threads;
    for (int i = 1; i < pieces; ++i)
        threads.emplace_back(piece, nullptr);
    piece(std::move(first.decoder));
    for (std::thread& thread : threads)
        thread.join();
    outcome.cancelled = cancelled.load();
    outcome.readable = std::max<int64_t>(0, readable - asked.first);
    outcome.reason = reason; // where reading stopped before the end: the library's words for why
    return outcome;
}

namespace {

// Samples held in memory, read as a file of them is.
class HeldSamples : public Decoder {
public:
    HeldSamples(std::shared_ptr<const std::vector<int16_t>> samples, int rate) : samples_(std::move(samples))
    {
        format_.container = "samples held";
        format_.rate = rate;
        format_.channels = 1;
        format_.bits = 16;
        format_.frames = int64_t(samples_->size());
    }

    bool read(int64_t first, int64_t count, std::vector<double>& mono, std::string&) override
    {
        mono.clear();
        const int64_t end = std::min<int64_t>(first + count, int64_t(samples_->size()));
        for (int64_t i = std::max<int64_t>(first, 0); i < end; ++i)
            mono.push_back((*samples_)[std::size_t(i)] / 32768.0);
        return true;
    }

private:
    std::shared_ptr<const std::vector<int16_t>> samples_;
};

} // namespace

OverviewOutcome summariseSamples(std::shared_ptr<const std::vector<int16_t>> samples, int rate, const OverviewRequest& request,
                                 const OverviewMade& made, const std::atomic<bool>& cancelled)
{
    return summariseWith([samples, rate] { return OpenedDecoder{std::make_unique<HeldSamples>(samples, rate), {}}; }, request,
                         made, cancelled);
}
