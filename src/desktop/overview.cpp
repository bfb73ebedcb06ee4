#include "desktop/overview.h"

#include "commands/live.h"
#include "desktop/importing.h"
#include "desktop/overview_cache.h"
#include "desktop/overview_job.h"
#include "desktop/overview_strip.h"
#include "desktop/telling.h"
#include "files/cache_folder.h"
#include "import/overview.h"
#include "import/time_text.h"
#include "session/session.h"
#include "state/analysis_state.h"
#include "toolkit/ws.h"
#include "window/newwin000.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QEventLoop>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <memory>
#include <thread>

namespace {

constexpr int kFirstColumns = kOverviewStripColumns; // until the strip is given a width
constexpr int kSettleMs = 200;                       // a width held this long is computed for
constexpr double kFinestColumn = 0.005;              // seconds a column, zoomed in as far as it goes
constexpr uint64_t kCacheBytes = 64ull << 20;
constexpr const char* kPlaceholder = "The whole of an imported file, or the last two minutes of live sound, shows here";

CacheFolder cache() { return CacheFolder(CacheFolder::usersFolder(), kCacheBytes); }

// Screen readers know the strip as a chart.
QAccessibleInterface* stripAccessible(const QString&, QObject* object)
{
    if (object && object->isWidgetType() && object->objectName() == QLatin1String("overview"))
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Chart);
    return nullptr;
}

// Everything the overview knows, owned by the window: what it shows (a file, the sound kept from
// live, the live sound itself), the columns made for it, the job making them, and the strip that
// shows them.
class Overview : public QObject {
public:
    explicit Overview(QWidget* window);
    ~Overview() override;

    OverviewStrip* strip() const { return strip_; }
    int columnCount() const { return width_; }
    overview::Span span() const { return {span_.first, span_.count, rate_, frames_}; }
    bool computing() const { return job_ != nullptr; }
    const OverviewColumns& columns() const { return columns_; }
    bool fromCache() const { return fromCache_; }

    // What the keys and the mouse ask for.
    void zoom(double factor);
    void zoomAbout(double factor, double column);
    void showWhole();
    void showBand();
    void pan(double pages);
    void showSpan(const StripSpan& span) { startJob(span.first, span.count, false); }
    void takeHalfSecond(int64_t first);

    // Follows the session: a file held, the live sound or what a freeze kept shows; anything else
    // empties the strip.
    void refresh();

private:
    enum class Kind { Nothing, File, Kept, Live };

    void startJob(int64_t first, int64_t count, bool whole);
    void stopJob();
    void poll();
    void followHeld();
    void pushShown();
    void forgetShown(Kind next);
    void showFile(const std::string& path, int channel);
    void showKept(std::shared_ptr<const std::vector<int16_t>> kept);
    void showLive();
    void followLive();
    int64_t liveColumnSamples() const { return (kKeptLiveSamples + width_ - 1) / width_; }
    void refit();
    void clearStrip(const std::string& note);
    std::string cacheKeyOf(const std::string& path, int channel) const { return overviewCacheKey(path, width_, channel); }

    OverviewStrip* strip_;
    Kind kind_ = Kind::Nothing;
    std::string path_;           // File: the file shown
    int channel_ = -1;           // File: its channel shown (from 0), or -1: the mix
    std::shared_ptr<const std::vector<int16_t>> kept_; // Kept: the two minutes kept from live
    int64_t liveColumns_ = 0;    // Live: the columns of what came that are complete
    std::string cacheKey_;
    int rate_ = 0;
    int64_t frames_ = 0;         // the whole file, in its own frames
    int64_t readable_ = -1;      // where reading stopped short; -1: all of it
    int width_ = kFirstColumns;  // the columns of columns_ and whole_
    OverviewColumns whole_;      // the whole file, one column a pixel
    bool wholeDone_ = false;
    bool fromCache_ = false;
    StripSpan span_;             // the span on the strip
    OverviewColumns columns_;    // what the strip shows
    std::unique_ptr<OverviewJob> job_; // computing span_, or the whole file
    bool jobIsWhole_ = false;
    int64_t bandFirst_ = -1, bandCount_ = 0; // the held half second, in the file's frames
    QTimer poll_, livePoll_, settle_, cursor_;
};

QPointer<Overview>& current()
{
    static QPointer<Overview> made;
    return made;
}

Overview::Overview(QWidget* window) : QObject(window)
{
    OverviewStrip::Requests requests;
    requests.halfSecondAsked = [this](int64_t first) { takeHalfSecond(first); };
    requests.spanAsked = [this](const StripSpan& span) { showSpan(span); };
    requests.zoomAsked = [this](double factor, double column) { zoomAbout(factor, column); };
    requests.widthChanged = [this] {
        if (strip_->width() == width_)
            return;
        if (kind_ == Kind::Nothing)
            width_ = strip_->width(); // nothing to compute again
        else if (!strip_->painted())
            refit(); // the window's first layout: nobody is dragging its size
        else
            settle_.start();
    };
    strip_ = new OverviewStrip(window, requests); // the screen's layout places it
    strip_->show();
    span_.columns = width_;
    poll_.setInterval(30);
    connect(&poll_, &QTimer::timeout, this, &Overview::poll);
    settle_.setSingleShot(true);
    settle_.setInterval(kSettleMs);
    connect(&settle_, &QTimer::timeout, this, &Overview::refit);
    // Live, the strip scrolls four times a second.
    livePoll_.setInterval(250);
    connect(&livePoll_, &QTimer::timeout, this, [this] {
        if (isLive())
            followLive();
    });
    // While the file plays on, its cursor moves 40 times a second.
    cursor_.setInterval(25);
    connect(&cursor_, &QTimer::timeout, this, [this] {
        pushShown();
        if (!session::heardInFile())
            cursor_.stop();
    });
    refresh();
}

Overview::~Overview()
{
    job_.reset();
    delete strip_; // it asks this object for what the mouse wants
    OverviewJob::waitForAll(2000); // cancelled: each stops within one read
}

void Overview::stopJob()
{
    job_.reset();
    poll_.stop();
}

void Overview::startJob(int64_t first, int64_t count, bool whole)
{
    stopJob();
    span_.columns = width_;
    if (!whole) { // the whole file's span is known once it is open
        span_.first = first;
        span_.count = count;
    }
    pushShown();
    // The whole file, computed or kept, is shown at once without reading.
    if (!whole && wholeDone_ && first == 0 && count == frames_) {
        columns_ = whole_;
        strip_->setColumns(columns_);
        return;
    }
    columns_.resize(width_, kOverviewBands);
    columns_.readableColumns = readable_ >= 0 ? long(std::ceil(span_.columnOf(readable_))) : -1;
    jobIsWhole_ = whole;
    const int cores = int(std::max(1u, std::thread::hardware_concurrency()));
    std::optional<OverviewKeeping> keeping;
    if (whole && kind_ == Kind::File && !cacheKey_.empty())
        keeping = OverviewKeeping{cache(), cacheKey_};
    job_ = std::make_unique<OverviewJob>(OverviewRequest{path_, first, whole ? 0 : count, width_, cores, channel_}, kept_,
                                         std::move(keeping));
    poll_.start();
    strip_->setColumns(columns_);
}

// What the job made since the last look, on the strip.
void Overview::poll()
{
    if (!job_)
        return;
    const OverviewJob::Progress progress = job_->look(columns_);
    if (progress.began && span_.count == 0) {
        rate_ = progress.rate;
        frames_ = progress.frames;
        span_ = {0, progress.count, width_};
        followHeld();
    }
    if (progress.finished) {
        const OverviewOutcome outcome = progress.outcome;
        const bool whole = jobIsWhole_;
        stopJob();
        if (outcome.rate == 0) {
            strip_->setNote("no overview: " + outcome.reason);
        } else if (outcome.readable < outcome.count && !outcome.cancelled && outcome.cut) {
            readable_ = span_.first + outcome.readable;
            columns_.readableColumns = long(std::ceil(span_.columnOf(readable_)));
            strip_->setNote("cut short at " + timeText(readable_ * kSampleRate / rate_) + ": the rest cannot be read");
        } else if (outcome.cut && !outcome.cancelled && whole) {
            // A file cut where its header could not say how long it was (Ogg, Opus): what can be
            // read is all the strip knows of it.
            strip_->setNote("cut short at " + timeText(frames_ * kSampleRate / rate_) + ": its end is missing");
        }
        if (whole && !outcome.cancelled && outcome.rate > 0) {
            whole_ = columns_;
            wholeDone_ = true;
            fromCache_ = progress.fromCache;
        }
    }
    if (progress.fresh || progress.finished)
        strip_->setColumns(columns_);
}

// The band from what is held.
void Overview::followHeld()
{
    const Held& held = session::held();
    if (rate_ <= 0) {
        bandFirst_ = -1;
    } else if (kind_ == Kind::Live) {
        bandFirst_ = liveSamplesTaken() - kMaxSamples; // the half second that came last
        bandCount_ = kMaxSamples;
    } else if (held.source == Source::ImportedFile || kind_ == Kind::Kept) {
        bandFirst_ = held.start * rate_ / kSampleRate;
        bandCount_ = std::max<int64_t>(1, kMaxSamples * rate_ / kSampleRate);
    } else {
        bandFirst_ = 0; // "select WAVE" takes the file's first samples
        bandCount_ = std::min<int64_t>(frames_, kMaxSamples);
    }
    pushShown();
}

void Overview::pushShown()
{
    OverviewStrip::Shown shown;
    shown.rate = kind_ == Kind::Nothing ? 0 : rate_;
    shown.live = kind_ == Kind::Live;
    shown.frames = frames_;
    shown.span = span_;
    shown.bandFirst = bandFirst_;
    shown.bandCount = bandCount_;
    if (const std::optional<int64_t> heard = session::heardInFile(); heard && rate_ > 0)
        shown.heard = *heard * rate_ / kSampleRate;
    strip_->setShown(shown);
}

// Forgets what was shown, to show the next kind of sound.
void Overview::forgetShown(Kind next)
{
    stopJob();
    kind_ = next;
    path_.clear();
    channel_ = -1;
    cacheKey_.clear();
    kept_.reset();
    rate_ = 0;
    frames_ = 0;
    readable_ = -1;
    whole_ = {};
    wholeDone_ = false;
    fromCache_ = false;
    span_ = {0, 0, width_};
    columns_ = {};
    bandFirst_ = -1;
    liveColumns_ = 0;
    strip_->setNote({});
}

void Overview::showFile(const std::string& path, int channel)
{
    forgetShown(Kind::File);
    path_ = path;
    channel_ = channel;
    cacheKey_ = cacheKeyOf(path, channel);
    startJob(0, 0, true); // the cache folder is looked in on the job's thread
}

// The two minutes kept from live mode, computed from memory.
void Overview::showKept(std::shared_ptr<const std::vector<int16_t>> kept)
{
    forgetShown(Kind::Kept);
    kept_ = std::move(kept);
    rate_ = kSampleRate;
    frames_ = int64_t(kept_->size());
    span_ = {0, frames_, width_};
    startJob(0, 0, true);
}

// Live: the columns of what came, each made once it is complete, newest at the right.
void Overview::showLive()
{
    forgetShown(Kind::Live);
    rate_ = kSampleRate;
    frames_ = kKeptLiveSamples;
    columns_.resize(width_, kOverviewBands);
}

void Overview::followLive()
{
    const int64_t width = liveColumnSamples();
    const int64_t complete = liveSamplesTaken() / width;
    const int64_t fresh = std::min<int64_t>(complete - liveColumns_, width_);
    if (fresh <= 0)
        return;
    const auto shift = [fresh](auto& values, std::size_t each) {
        std::rotate(values.begin(), values.begin() + std::ptrdiff_t(std::size_t(fresh) * each), values.end());
    };
    shift(columns_.made, 1);
    shift(columns_.low, 1);
    shift(columns_.high, 1);
    shift(columns_.db, kOverviewBands);
    const std::atomic<bool> never(false);
    for (int64_t k = complete - fresh; k < complete; ++k) {
        std::vector<int16_t> samples;
        if (!keptLiveSamples(k * width, long(width), samples))
            continue;
        const std::size_t c = std::size_t(width_ - (complete - k));
        OverviewMade made;
        made.made = [&](int, const OverviewColumn& column) {
            columns_.made[c] = 1;
            columns_.low[c] = column.low;
            columns_.high[c] = column.high;
            std::copy(column.db.begin(), column.db.end(), columns_.db.begin() + std::ptrdiff_t(c) * kOverviewBands);
        };
        summariseSamples(std::make_shared<const std::vector<int16_t>>(std::move(samples)), kSampleRate, {{}, 0, width, 1, 1}, made, never);
    }
    liveColumns_ = complete;
    span_ = {(complete - width_) * width, width_ * width, width_};
    followHeld();
    strip_->setColumns(columns_);
}

// The strip's width has settled: what it shows, computed again one column a pixel.
void Overview::refit()
{
    if (strip_->width() == width_ || strip_->width() < 1)
        return;
    width_ = strip_->width();
    switch (kind_) {
    case Kind::Nothing:
        span_.columns = width_;
        pushShown();
        break;
    case Kind::Live:
        showLive();
        followLive();
        break;
    case Kind::File:
    case Kind::Kept:
        whole_ = {};
        wholeDone_ = false;
        if (kind_ == Kind::File)
            cacheKey_ = cacheKeyOf(path_, channel_);
        if (span_.count == 0 || (span_.first == 0 && span_.count == frames_))
            startJob(0, 0, true);
        else
            startJob(span_.first, span_.count, false);
        break;
    }
}

void Overview::clearStrip(const std::string& note)
{
    forgetShown(Kind::Nothing);
    strip_->setNote(note);
    pushShown();
    strip_->setColumns(columns_);
}

void Overview::refresh()
{
    const Held& held = session::held();
    if (isLive()) {
        if (kind_ != Kind::Live)
            showLive();
        livePoll_.start();
        followLive();
        return;
    }
    livePoll_.stop();
    if (session::heardInFile())
        cursor_.start();
    if (const std::shared_ptr<const std::vector<int16_t>> kept = session::keptSound()) {
        if (kept != kept_)
            showKept(kept);
        followHeld();
        return;
    }
    const bool file = (held.source == Source::ImportedFile || held.source == Source::WaveFile) && !held.path.empty();
    if (!file) {
        clearStrip(kPlaceholder);
        return;
    }
    const int channel = held.source == Source::ImportedFile ? held.channel : -1;
    if (kind_ != Kind::File || held.path != path_ || channel != channel_ || cacheKeyOf(held.path, channel) != cacheKey_)
        showFile(held.path, channel);
    followHeld();
}

// Takes the half second that starts at a frame of the file.
void Overview::takeHalfSecond(int64_t first)
{
    const Held& held = session::held();
    const int64_t lastStart = std::max<int64_t>(0, (frames_ * kSampleRate + rate_ / 2) / rate_ - kMaxSamples);
    const int64_t start = std::clamp<int64_t>(int64_t(std::llround(double(std::max<int64_t>(first, 0)) * kSampleRate / rate_)), 0, lastStart);
    if ((held.source == Source::ImportedFile && held.path == path_) || kind_ == Kind::Kept)
        tell(session::seek(start));
    else
        importInBackground(path_, start);
}

void Overview::zoomAbout(double factor, double column)
{
    const int64_t least = int64_t(std::ceil(kFinestColumn * rate_ * width_));
    const StripSpan zoomed = span_.zoomedAbout(factor, column, frames_, least);
    if (zoomed.count != span_.count || zoomed.first != span_.first)
        showSpan(zoomed);
}

void Overview::zoom(double factor)
{
    if (rate_ <= 0 || kind_ == Kind::Live)
        return;
    const double column = bandFirst_ >= 0 ? std::clamp(span_.columnOf(bandFirst_ + bandCount_ / 2), 0.0, double(width_)) : width_ / 2.0;
    zoomAbout(factor, column);
}

void Overview::showWhole()
{
    if (rate_ > 0 && kind_ != Kind::Live && (span_.first != 0 || span_.count != frames_))
        startJob(0, frames_, false);
}

void Overview::showBand()
{
    if (rate_ <= 0 || bandFirst_ < 0 || kind_ == Kind::Live)
        return;
    const StripSpan centred = span_.centredOn(bandFirst_ + bandCount_ / 2, frames_);
    if (centred.first != span_.first)
        showSpan(centred);
}

void Overview::pan(double pages)
{
    if (rate_ <= 0 || kind_ == Kind::Live)
        return;
    const StripSpan panned = span_.pannedBy(pages, frames_);
    if (panned.first != span_.first)
        showSpan(panned);
}

Overview* overviewOrNull() { return current().data(); }

} // namespace

void installOverview()
{
    static const bool factoryInstalled = (QAccessible::installFactory(stripAccessible), true);
    (void)factoryInstalled;
    // The window owns it: its threads end with the window, before the application's objects go.
    current() = new Overview(newwin000->qwidget());
    session::listen("overview", [] {
        if (Overview* overview = overviewOrNull())
            overview->refresh();
    });
}

namespace overview {

QWidget* strip() { return current()->strip(); }

int columnCount() { return current()->columnCount(); }

Span span() { return current()->span(); }

bool computing() { return overviewOrNull() && current()->computing(); }

bool waitUntilComputed(int milliseconds)
{
    QEventLoop loop;
    QTimer check, timeout;
    QObject::connect(&check, &QTimer::timeout, [&] {
        if (!computing())
            loop.quit();
    });
    QObject::connect(&timeout, &QTimer::timeout, &loop, &QEventLoop::quit);
    check.start(5);
    timeout.setSingleShot(true);
    timeout.start(milliseconds);
    if (computing())
        loop.exec();
    return !computing();
}

const OverviewColumns& columns() { return current()->columns(); }

bool fromCache() { return current()->fromCache(); }

std::string note() { return current()->strip()->note(); }

void zoom(double factor) { current()->zoom(factor); }

void showWhole() { current()->showWhole(); }

void showBand() { current()->showBand(); }

void pan(double pages) { current()->pan(pages); }

double columnOf(int64_t frame)
{
    const Span s = span();
    return StripSpan{s.first, s.count, columnCount()}.columnOf(frame);
}

int64_t frameAt(double column)
{
    const Span s = span();
    return StripSpan{s.first, s.count, columnCount()}.frameAt(column);
}

} // namespace overview
