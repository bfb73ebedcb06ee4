#include "import/overview.h"

#include "import/decoder.h"

#include <algorithm>
#include <memory>
#include <cmath>
#include <mutex>
#include <thread>

namespace {

constexpr int kWindow = 2 * kOverviewBands * 2; // 256 frames: two transform bins a band
constexpr int kWindowsPerColumn = 4;
constexpr int64_t kReadPiece = 65536;
constexpr float kSilentDb = -200;

// The Hann window and its transform's tables, made once.
struct SpectrumPlan {
    std::array<double, kWindow> window{};
    std::array<double, kWindow> cosines{}, sines{};
    double fullScale = 0; // |X|^2 of a full-scale sine at a bin's centre

    SpectrumPlan()
    {
        const double pi = std::acos(-1.0);
        double sum = 0;
        for (int i = 0; i < kWindow; ++i) {
            window[i] = 0.5 - 0.5 * std::cos(2 * pi * i / kWindow);
            sum += window[i];
            cosines[i] = std::cos(2 * pi * i / kWindow);
            sines[i] = std::sin(2 * pi * i / kWindow);
        }
        fullScale = sum * sum / 4;
    }
};

const SpectrumPlan& plan()
{
    static const SpectrumPlan made;
    return made;
}

// Adds each band's power of one window of frames (zeros past the end of those given): the larger
// of its two bins', so that a sine at a bin's centre reads its own level.
void addSpectrum(const double* frames, int64_t count, std::array<double, kOverviewBands>& sum)
{
    const SpectrumPlan& p = plan();
    std::array<double, kOverviewBands> power{};
    std::array<double, kWindow> x{};
    for (int i = 0; i < kWindow && i < count; ++i)
        x[i] = frames[i] * p.window[i];
    for (int k = 0; k < kWindow / 2; ++k) {
        double re = 0, im = 0;
        for (int i = 0, phase = 0; i < kWindow; ++i, phase = (phase + k) % kWindow) {
            re += x[i] * p.cosines[phase];
            im -= x[i] * p.sines[phase];
        }
        power[k / 2] = std::max(power[k / 2], (re * re + im * im) / p.fullScale);
    }
    for (int b = 0; b < kOverviewBands; ++b)
        sum[b] += power[b];
}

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
        std::array<double, kOverviewBands> power{};
        int windows = 0;
        bool any = false;
        double low = 0, high = 0;
        // Windows at the starts of equal parts of the column; a short column reads one window.
        const int parts = int(std::clamp<int64_t>((to - from) / kWindow, 1, kWindowsPerColumn));
        for (int part = 0; part < parts; ++part) {
            const int64_t partFrom = from + (to - from) * part / parts, partTo = from + (to - from) * (part + 1) / parts;
            const int64_t readTo = std::max(partTo, partFrom + kWindow);
            bool first = true;
            for (int64_t at = partFrom; at < readTo; at += kReadPiece) {
                if (cancelled_.load(std::memory_order_relaxed))
                    return false;
                const int64_t n = std::min(kReadPiece, readTo - at);
                if (!decoder_.read(at, n, buffer_, reason_) || buffer_.empty()) {
                    readable_ = std::min(readable_, at);
                    return false;
                }
                const int64_t inColumn = std::min<int64_t>(int64_t(buffer_.size()), partTo - at);
                for (int64_t i = 0; i < inColumn; ++i) {
                    low = any ? std::min(low, buffer_[i]) : buffer_[i];
                    high = any ? std::max(high, buffer_[i]) : buffer_[i];
                    any = true;
                }
                if (first) {
                    addSpectrum(buffer_.data(), int64_t(buffer_.size()), power);
                    ++windows;
                    first = false;
                }
                if (int64_t(buffer_.size()) < n) { // the file ends here
                    readable_ = std::min(readable_, at + int64_t(buffer_.size()));
                    if (at + int64_t(buffer_.size()) < partTo)
                        return false;
                    break;
                }
            }
        }
        column.low = float(low);
        column.high = float(high);
        for (int b = 0; b < kOverviewBands; ++b)
            column.db[b] = power[b] > 0 ? float(10 * std::log10(power[b] / windows)) : kSilentDb;
        return true;
    }

    int64_t readable() const { return readable_; }
    const std::string& reason() const { return reason_; }

private:
    Decoder& decoder_;
    const OverviewRequest& request_;
    const std::atomic<bool>& cancelled_;
    std::vector<double> buffer_;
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

    const int pieces = std::clamp(asked.pieces, 1, asked.columns);
    std::mutex mutex;
    int64_t readable = asked.first + asked.count;
    std::string reason;
    const auto piece = [&](int index, std::unique_ptr<Decoder> decoder) {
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
        const int from = asked.columns * index / pieces, to = asked.columns * (index + 1) / pieces;
        for (int c = from; c < to && !cancelled.load(std::memory_order_relaxed); ++c) {
            OverviewColumn column;
            if (!maker.make(c, column)) {
                if (cancelled.load(std::memory_order_relaxed))
                    return;
                const std::lock_guard lock(mutex);
                readable = std::min(readable, maker.readable());
                if (reason.empty())
                    reason = maker.reason();
                return;
            }
            made.made(c, column);
        }
    };
    std::vector<std::thread> threads;
    for (int i = 1; i < pieces; ++i)
        threads.emplace_back(piece, i, nullptr);
    piece(0, std::move(first.decoder));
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
