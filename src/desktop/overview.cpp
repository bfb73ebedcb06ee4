#include "desktop/overview.h"

#include "commands/live.h"
#include "desktop/overview_cache.h"
#include "desktop/importing.h"
#include "desktop/overview_job.h"
#include "desktop/telling.h"
#include "draw/overview_draw.h"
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
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QWheelEvent>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <memory>
#include <thread>

namespace {

constexpr int kAxisHeight = overview::kAxisHeight;
constexpr int kFirstColumns = kOverviewStripColumns; // until the strip is given a width
constexpr int kSettleMs = 200;                       // a width held this long is computed for
constexpr double kFinestColumn = 0.005; // seconds a column, zoomed in as far as it goes
constexpr uint64_t kCacheBytes = 64ull << 20;

class Strip;

// Everything the overview knows, owned here alone.
enum class Kind { Nothing, File, Kept, Live };

struct State {
    Strip* strip = nullptr;
    Kind kind = Kind::Nothing;
    std::string path;            // File: the file shown
    int channel = -1;            // File: its channel shown (from 0), or -1: the mix
    std::shared_ptr<const std::vector<int16_t>> kept; // Kept: the two minutes kept from live
    int64_t liveColumns = 0;     // Live: the columns of what came that are complete
    std::string cacheKey;
    int rate = 0;
    int64_t frames = 0;          // the whole file, in its own frames
    int64_t readable = -1;       // where reading stopped short; -1: all of it
    OverviewColumns whole;       // the whole file, one column a pixel
    bool wholeDone = false;
    bool fromCache = false;
    overview::Span shown;        // the span on the strip
    int width = kFirstColumns;   // the columns of `columns` and `whole`
    OverviewColumns columns;     // what the strip shows
    std::unique_ptr<OverviewJob> job;    // computing `shown`, or the whole file
    bool jobIsWhole = false;
    QTimer* poll = nullptr;
    QTimer* livePoll = nullptr;
    QTimer* settle = nullptr;    // a new width, once it holds
    int64_t bandFirst = -1, bandCount = 0; // the held half second, in the file's frames
    int64_t dragBandFirst = -1;  // while the band is dragged
};

State& state()
{
    static State s;
    return s;
}

std::string cacheKeyOf(const std::string& path, int channel) { return overviewCacheKey(path, state().width, channel); }

CacheFolder cache() { return CacheFolder(CacheFolder::usersFolder(), kCacheBytes); }

// Column boundaries as summarise() makes them: column c starts at first + c * count / columns.
int64_t columnStart(const overview::Span& span, double column)
{
    return span.first + int64_t(std::floor(column * double(span.count) / state().width));
}

std::string axisText(double seconds, double step)
{
    const int64_t samples = int64_t(std::llround(seconds * kSampleRate));
    const std::string full = timeText(samples); // m:ss.mmm or h:mm:ss.mmm
    if (step >= 1)
        return full.substr(0, full.size() - 4);
    if (step >= 0.1)
        return full.substr(0, full.size() - 2);
    if (step >= 0.01)
        return full.substr(0, full.size() - 1);
    return full;
}

void startJob(int64_t first, int64_t count, bool whole);
void followHeld();
void refit();

class Strip : public QWidget {
public:
    explicit Strip(QWidget* parent) : QWidget(parent)
    {
        setObjectName("overview");
        setAccessibleName("Overview of the whole recording");
        setAccessibleDescription("The envelope above the power over time and frequency of the whole file, with the held "
                                 "half second as a band: click to take the half second there, drag the band, use the "
                                 "wheel to zoom");
        setMinimumSize(kFirstColumns, overview::kLeastHeight);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        device_ = std::unique_ptr<WSDmwindowDev>(WSDmwindowDev::getNewInstance());
        setMouseTracking(false);
    }

    int pictureHeight() const { return std::max(overview::kLeastPictureHeight, height() - kAxisHeight); }

    // Pixels of the widget a column of the picture takes: 1, except while a new width settles.
    double pixelsAColumn() const { return double(width()) / state().width; }

    void redraw()
    {
        const int columns = state().width;
        if (device_->width() != columns || device_->height() != pictureHeight())
            device_->createImage(columns, pictureHeight());
        drawOverview(device_.get(), state().columns);
        picture_ = QImage(device_->pixels(), device_->width(), device_->height(), device_->width() * 3, QImage::Format_RGB888)
                       .convertToFormat(QImage::Format_RGB32);
        update();
    }

    const std::string& note() const { return note_; }

    QSize sizeHint() const override { return {kFirstColumns, overview::kLeastHeight}; }

    void setNote(const std::string& note)
    {
        if (note_ != note) {
            note_ = note;
            update();
        }
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), palette().window());
        const State& s = state();
        const int pictureRows = pictureHeight();
        if (s.kind == Kind::Nothing || s.rate <= 0) {
            painter.fillRect(QRect(0, 0, width(), pictureRows), QColor(235, 235, 235));
            painter.setPen(QColor(90, 90, 90));
            // Broken into lines where it would not fit on one.
            painter.drawText(QRect(8, 0, width() - 16, pictureRows), Qt::AlignCenter | Qt::TextWordWrap,
                             QString::fromStdString(note_));
            return;
        }
        painter.drawImage(QRect(0, 0, width(), pictureRows), picture_);
        paintBand(painter);
        paintHeard(painter);
        paintAxis(painter);
        if (!note_.empty()) {
            const QRect box = painter.fontMetrics().boundingRect(QString::fromStdString(note_)).adjusted(-6, -3, 6, 3);
            const QRect placed(width() - box.width() - 4, 4, box.width(), box.height());
            painter.fillRect(placed, QColor(255, 250, 220, 235));
            painter.setPen(QColor(120, 100, 40));
            painter.drawText(placed, Qt::AlignCenter, QString::fromStdString(note_));
        }
    }

    void resizeEvent(QResizeEvent*) override
    {
        State& s = state();
        if (width() != s.width && s.kind == Kind::Nothing)
            s.width = width(); // nothing to compute again
        else if (width() != s.width && s.settle)
            s.settle->start();
        redraw();
    }

    void mousePressEvent(QMouseEvent* event) override
    {
        // The live sound flows: what it holds is taken by freezing it.
        if (event->button() != Qt::LeftButton || state().rate <= 0 || state().kind == Kind::Live)
            return;
        pressX_ = event->position().x() / pixelsAColumn();
        const State& s = state();
        const double bandLeft = overview::columnOf(s.bandFirst), bandRight = overview::columnOf(s.bandFirst + s.bandCount);
        if (event->position().y() >= pictureHeight())
            grabbed_ = Grab::Axis;
        else if (s.bandFirst >= 0 && pressX_ >= bandLeft - 3 && pressX_ <= bandRight + 3)
            grabbed_ = Grab::Band;
        else
            grabbed_ = Grab::Click;
        pressFirst_ = grabbed_ == Grab::Axis ? s.shown.first : s.bandFirst;
    }

    void mouseMoveEvent(QMouseEvent* event) override
    {
        State& s = state();
        const double moved = event->position().x() / pixelsAColumn() - pressX_;
        const int64_t frames = int64_t(std::llround(moved * double(s.shown.count) / s.width));
        if (grabbed_ == Grab::Band) {
            s.dragBandFirst = std::clamp<int64_t>(pressFirst_ + frames, 0, std::max<int64_t>(0, s.frames - s.bandCount));
            update();
        } else if (grabbed_ == Grab::Axis && s.shown.count < s.frames) {
            const int64_t first = std::clamp<int64_t>(pressFirst_ - frames, 0, s.frames - s.shown.count);
            if (first != s.shown.first)
                startJob(first, s.shown.count, false);
        }
    }

    void mouseReleaseEvent(QMouseEvent* event) override
    {
        State& s = state();
        const Grab grabbed = std::exchange(grabbed_, Grab::None);
        if (event->button() != Qt::LeftButton || s.rate <= 0)
            return;
        if (grabbed == Grab::Band && s.dragBandFirst >= 0) {
            const int64_t first = std::exchange(s.dragBandFirst, -1);
            goTo(first);
        } else if (grabbed == Grab::Click) {
            // The half second centred on the time clicked.
            const int64_t at = overview::frameAt(event->position().x() / pixelsAColumn());
            goTo(at - s.bandCount / 2);
        }
    }

    void wheelEvent(QWheelEvent* event) override
    {
        const State& s = state();
        const double notches = event->angleDelta().y() / 120.0;
        if (s.rate <= 0 || notches == 0 || s.kind == Kind::Live)
            return;
        zoomAbout(std::pow(2.0, -notches), event->position().x() / pixelsAColumn());
        event->accept();
    }

public:
    // Zooms by factor (below 1: in) keeping the frame under column x where it is.
    static void zoomAbout(double factor, double x)
    {
        const State& s = state();
        const int64_t least = std::min<int64_t>(s.frames, int64_t(std::ceil(kFinestColumn * s.rate * s.width)));
        const int64_t count = std::clamp<int64_t>(int64_t(std::llround(double(s.shown.count) * factor)), least, s.frames);
        const int64_t pinned = overview::frameAt(x);
        const int64_t first = std::clamp<int64_t>(pinned - int64_t(std::llround(x * double(count) / s.width)), 0, s.frames - count);
        if (count != s.shown.count || first != s.shown.first)
            startJob(first, count, false);
    }

private:
    enum class Grab { None, Click, Band, Axis };

    // Takes the half second that starts at a frame of the file.
    static void goTo(int64_t first)
    {
        const State& s = state();
        const Held& held = session::held();
        const int64_t lastStart = std::max<int64_t>(0, (s.frames * kSampleRate + s.rate / 2) / s.rate - kMaxSamples);
        const int64_t start = std::clamp<int64_t>(int64_t(std::llround(double(std::max<int64_t>(first, 0)) * kSampleRate / s.rate)), 0, lastStart);
        if ((held.source == Source::ImportedFile && held.path == s.path) || s.kind == Kind::Kept)
            tell(session::seek(start));
        else
            importInBackground(s.path, start);
    }

    void paintBand(QPainter& painter)
    {
        const State& s = state();
        const int64_t first = s.dragBandFirst >= 0 ? s.dragBandFirst : s.bandFirst;
        if (first < 0)
            return;
        const double scale = pixelsAColumn();
        const double left = overview::columnOf(first) * scale, right = overview::columnOf(first + s.bandCount) * scale;
        if (right < 0 || left > width())
            return;
        // At least two pixels wide, so that a half second of an hour shows.
        const QRectF band(left, 0, std::max(2.0, right - left), pictureHeight());
        painter.fillRect(band, QColor(60, 120, 220, 70));
        painter.setPen(QColor(60, 120, 220, 220));
        painter.drawRect(band.adjusted(0, 0, -1, -1));
    }

    // Where the file playing on is heard.
    void paintHeard(QPainter& painter)
    {
        const State& s = state();
        const std::optional<int64_t> heard = session::heardInFile();
        if (!heard || s.rate <= 0)
            return;
        const double x = overview::columnOf(*heard * s.rate / kSampleRate) * pixelsAColumn();
        if (x >= 0 && x < width())
            painter.fillRect(QRectF(x, 0, 1, pictureHeight()), QColor(220, 30, 30));
    }

    void paintAxis(QPainter& painter)
    {
        const State& s = state();
        const double seconds = double(s.shown.count) / s.rate, first = double(s.shown.first) / s.rate;
        // The smallest round step that leaves room for a label.
        static const double kSteps[] = {0.001, 0.002, 0.005, 0.01, 0.02, 0.05, 0.1, 0.2, 0.5, 1, 2, 5, 10, 15, 30,
                                        60, 120, 300, 600, 900, 1800, 3600, 7200, 18000, 36000};
        const double most = seconds * 100 / width(); // a label every 100 pixels at least
        double step = kSteps[std::size(kSteps) - 1];
        for (double candidate : kSteps)
            if (candidate >= most) {
                step = candidate;
                break;
            }
        while (step < most) // past the table's ten hours: a label every 100 pixels still
            step *= 10;
        painter.setPen(QColor(60, 60, 60));
        QFont font = painter.font();
        font.setPixelSize(11);
        painter.setFont(font);
        const int top = pictureHeight();
        for (double t = std::max(0.0, std::ceil(first / step) * step); t <= first + seconds; t += step) {
            const double x = (t - first) * width() / seconds;
            painter.drawLine(QPointF(x, top), QPointF(x, top + 4));
            const QString label = QString::fromStdString(axisText(t, step));
            const int wide = painter.fontMetrics().horizontalAdvance(label);
            const double left = std::clamp(x - wide / 2.0, 0.0, double(width() - wide));
            painter.drawText(QPointF(left, top + kAxisHeight - 4), label);
        }
    }

    std::unique_ptr<WSDmwindowDev> device_;
    QImage picture_;
    std::string note_;
    Grab grabbed_ = Grab::None;
    double pressX_ = 0;
    int64_t pressFirst_ = 0;
};

// Screen readers know the strip as a chart.
QAccessibleInterface* stripAccessible(const QString&, QObject* object)
{
    if (object && object->isWidgetType() && object->objectName() == QLatin1String("overview"))
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Chart);
    return nullptr;
}

void stopJob()
{
    State& s = state();
    s.job.reset();
    s.poll->stop();
}

void startJob(int64_t first, int64_t count, bool whole)
{
    State& s = state();
    stopJob();
    if (!whole) { // the whole file's span is known once it is open
        s.shown.first = first;
        s.shown.count = count;
    }
    // The whole file, computed or kept, is shown at once without reading.
    if (!whole && s.wholeDone && first == 0 && count == s.frames) {
        s.columns = s.whole;
        s.strip->redraw();
        return;
    }
    s.columns.resize(s.width, kOverviewBands);
    s.columns.readableColumns = s.readable >= 0 ? long(std::ceil(overview::columnOf(s.readable))) : -1;
    s.jobIsWhole = whole;
    const int cores = int(std::max(1u, std::thread::hardware_concurrency()));
    std::optional<OverviewKeeping> keeping;
    if (whole && s.kind == Kind::File && !s.cacheKey.empty())
        keeping = OverviewKeeping{cache(), s.cacheKey};
    s.job = std::make_unique<OverviewJob>(OverviewRequest{s.path, first, whole ? 0 : count, s.width, cores, s.channel}, s.kept,
                                          std::move(keeping));
    s.poll->start();
    s.strip->redraw();
}

void cutNote(const State& s)
{
    if (s.readable < 0)
        return;
    s.strip->setNote("cut short at " + timeText(s.readable * kSampleRate / s.rate) + ": the rest cannot be read");
}

// What the job made since the last look, on the strip.
void poll()
{
    State& s = state();
    if (!s.job)
        return;
    const OverviewJob::Progress progress = s.job->look(s.columns);
    if (progress.began && s.shown.count == 0) {
        s.rate = progress.rate;
        s.frames = progress.frames;
        s.shown = {0, progress.count, progress.rate, progress.frames};
        followHeld();
    }
    if (progress.finished) {
        const OverviewOutcome outcome = progress.outcome;
        const bool whole = s.jobIsWhole;
        s.job.reset();
        s.poll->stop();
        if (outcome.rate == 0) {
            s.strip->setNote("no overview: " + outcome.reason);
        } else if (outcome.readable < outcome.count && !outcome.cancelled && outcome.cut) {
            s.readable = s.shown.first + outcome.readable;
            s.columns.readableColumns = long(std::ceil(overview::columnOf(s.readable)));
            cutNote(s);
        } else if (outcome.cut && !outcome.cancelled && whole) {
            // A file cut where its header could not say how long it was (Ogg, Opus): what can be
            // read is all the strip knows of it.
            s.strip->setNote("cut short at " + timeText(s.frames * kSampleRate / s.rate) + ": its end is missing");
        }
        if (whole && !outcome.cancelled && outcome.rate > 0) {
            s.whole = s.columns;
            s.wholeDone = true;
            s.fromCache = progress.fromCache;
        }
    }
    if (progress.fresh || progress.finished)
        s.strip->redraw();
}

// The band from what is held.
void followHeld()
{
    State& s = state();
    const Held& held = session::held();
    if (s.rate <= 0) {
        s.bandFirst = -1;
    } else if (s.kind == Kind::Live) {
        s.bandFirst = liveSamplesTaken() - kMaxSamples; // the half second that came last
        s.bandCount = kMaxSamples;
    } else if (held.source == Source::ImportedFile || s.kind == Kind::Kept) {
        s.bandFirst = held.start * s.rate / kSampleRate;
        s.bandCount = std::max<int64_t>(1, kMaxSamples * s.rate / kSampleRate);
    } else {
        s.bandFirst = 0; // "select WAVE" takes the file's first samples
        s.bandCount = std::min<int64_t>(s.frames, kMaxSamples);
    }
    s.strip->update();
}

// Forgets what was shown.
void reset(Kind kind)
{
    State& s = state();
    stopJob();
    s.kind = kind;
    s.path.clear();
    s.channel = -1;
    s.cacheKey.clear();
    s.kept.reset();
    s.rate = 0;
    s.frames = 0;
    s.readable = -1;
    s.whole = {};
    s.wholeDone = false;
    s.fromCache = false;
    s.shown = {};
    s.columns = {};
    s.bandFirst = -1;
    s.liveColumns = 0;
    s.strip->setNote({});
}

void showFile(const std::string& path, int channel)
{
    State& s = state();
    reset(Kind::File);
    s.path = path;
    s.channel = channel;
    s.cacheKey = cacheKeyOf(path, channel);
    startJob(0, 0, true); // the cache folder is looked in on the job's thread
}

// The two minutes kept from live mode, computed from memory.
void showKept(std::shared_ptr<const std::vector<int16_t>> kept)
{
    State& s = state();
    reset(Kind::Kept);
    s.kept = std::move(kept);
    s.rate = kSampleRate;
    s.frames = int64_t(s.kept->size());
    s.shown = {0, s.frames, s.rate, s.frames};
    startJob(0, 0, true);
}

// Live: the columns of what came, each made once it is complete, newest at the right.
int64_t liveColumnSamples() { return (kKeptLiveSamples + state().width - 1) / state().width; }

void showLive()
{
    State& s = state();
    reset(Kind::Live);
    s.rate = kSampleRate;
    s.frames = kKeptLiveSamples;
    s.columns.resize(s.width, kOverviewBands);
}

void followLive()
{
    State& s = state();
    const int64_t width = liveColumnSamples();
    const int64_t complete = liveSamplesTaken() / width;
    const int64_t fresh = std::min<int64_t>(complete - s.liveColumns, s.width);
    if (fresh <= 0)
        return;
    const auto shift = [fresh](auto& values, std::size_t each) {
        std::rotate(values.begin(), values.begin() + std::ptrdiff_t(std::size_t(fresh) * each), values.end());
    };
    shift(s.columns.made, 1);
    shift(s.columns.low, 1);
    shift(s.columns.high, 1);
    shift(s.columns.db, kOverviewBands);
    const std::atomic<bool> never(false);
    for (int64_t k = complete - fresh; k < complete; ++k) {
        std::vector<int16_t> samples;
        if (!keptLiveSamples(k * width, long(width), samples))
            continue;
        const std::size_t c = std::size_t(s.width - (complete - k));
        OverviewMade made;
        made.made = [&](int, const OverviewColumn& column) {
            s.columns.made[c] = 1;
            s.columns.low[c] = column.low;
            s.columns.high[c] = column.high;
            std::copy(column.db.begin(), column.db.end(), s.columns.db.begin() + std::ptrdiff_t(c) * kOverviewBands);
        };
        summariseSamples(std::make_shared<const std::vector<int16_t>>(std::move(samples)), kSampleRate,
                         {{}, 0, width, 1, 1}, made, never);
    }
    s.liveColumns = complete;
    s.shown = {(complete - s.width) * width, s.width * width, kSampleRate, kKeptLiveSamples};
    followHeld();
    s.strip->redraw();
}

// The strip's width has settled: what it shows, computed again one column a pixel.
void refit()
{
    State& s = state();
    if (!s.strip || s.strip->width() == s.width)
        return;
    s.width = s.strip->width();
    switch (s.kind) {
    case Kind::Nothing:
        s.strip->redraw();
        break;
    case Kind::Live:
        showLive();
        followLive();
        break;
    case Kind::File:
    case Kind::Kept:
        s.whole = {};
        s.wholeDone = false;
        if (s.kind == Kind::File)
            s.cacheKey = cacheKeyOf(s.path, s.channel);
        if (s.shown.count == 0 || (s.shown.first == 0 && s.shown.count == s.frames))
            startJob(0, 0, true);
        else
            startJob(s.shown.first, s.shown.count, false);
        break;
    }
}

void clearStrip(const std::string& note)
{
    State& s = state();
    reset(Kind::Nothing);
    s.strip->setNote(note);
    s.strip->redraw();
}

// Follows the session: a file held, the live sound or what a freeze kept shows; anything else
// empties the strip.
void refresh()
{
    State& s = state();
    const Held& held = session::held();
    if (isLive()) {
        if (s.kind != Kind::Live)
            showLive();
        s.livePoll->start();
        followLive();
        return;
    }
    s.livePoll->stop();
    if (const std::shared_ptr<const std::vector<int16_t>> kept = session::keptSound()) {
        if (kept != s.kept)
            showKept(kept);
        followHeld();
        return;
    }
    const bool file = (held.source == Source::ImportedFile || held.source == Source::WaveFile) && !held.path.empty();
    if (!file) {
        clearStrip("The whole of an imported file, or the last two minutes of live sound, shows here");
        return;
    }
    const int channel = held.source == Source::ImportedFile ? held.channel : -1;
    if (s.kind != Kind::File || held.path != s.path || channel != s.channel || cacheKeyOf(held.path, channel) != s.cacheKey)
        showFile(held.path, channel);
    followHeld();
}

} // namespace

void installOverview()
{
    static const bool factoryInstalled = (QAccessible::installFactory(stripAccessible), true);
    (void)factoryInstalled;
    State& s = state();
    s.strip = new Strip(newwin000->qwidget()); // the window owns it; the screen's layout places it
    s.strip->show();
    s.poll = new QTimer(s.strip);
    s.poll->setInterval(30);
    QObject::connect(s.poll, &QTimer::timeout, poll);
    s.settle = new QTimer(s.strip);
    s.settle->setSingleShot(true);
    s.settle->setInterval(kSettleMs);
    QObject::connect(s.settle, &QTimer::timeout, refit);
    // Live, the strip scrolls four times a second.
    s.livePoll = new QTimer(s.strip);
    s.livePoll->setInterval(250);
    QObject::connect(s.livePoll, &QTimer::timeout, [] {
        if (isLive())
            followLive();
    });
    // The threads end with the window, before the application's objects go.
    QObject::connect(s.strip, &QObject::destroyed, [] {
        State& gone = state();
        gone.job.reset();
        gone = State{};
        OverviewJob::waitForAll(2000); // cancelled: each stops within one read
    });
    // While the file plays on, its cursor moves 40 times a second.
    auto* cursor = new QTimer(s.strip);
    cursor->setInterval(25);
    QObject::connect(cursor, &QTimer::timeout, [cursor] {
        state().strip->update();
        if (!session::heardInFile())
            cursor->stop();
    });
    session::listen("overview", [cursor] {
        if (!state().strip)
            return;
        refresh();
        if (session::heardInFile())
            cursor->start();
    });
    s.kind = Kind::Nothing;
    refresh();
}

namespace overview {

QWidget* strip() { return state().strip; }

int columnCount() { return state().width; }

Span span() { return state().shown; }

bool computing() { return state().job != nullptr; }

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

const OverviewColumns& columns() { return state().columns; }

bool fromCache() { return state().fromCache; }

std::string note() { return state().strip->note(); }

void zoom(double factor)
{
    const State& s = state();
    if (s.rate <= 0 || s.kind == Kind::Live)
        return;
    const double x = s.bandFirst >= 0 ? std::clamp(columnOf(s.bandFirst + s.bandCount / 2), 0.0, double(s.width)) : s.width / 2.0;
    Strip::zoomAbout(factor, x);
}

void showWhole()
{
    const State& s = state();
    if (s.rate > 0 && s.kind != Kind::Live && (s.shown.first != 0 || s.shown.count != s.frames))
        startJob(0, s.frames, false);
}

void showBand()
{
    const State& s = state();
    if (s.rate <= 0 || s.bandFirst < 0 || s.kind == Kind::Live)
        return;
    const int64_t first = std::clamp<int64_t>(s.bandFirst + s.bandCount / 2 - s.shown.count / 2, 0, s.frames - s.shown.count);
    if (first != s.shown.first)
        startJob(first, s.shown.count, false);
}

void pan(double pages)
{
    const State& s = state();
    if (s.rate <= 0 || s.kind == Kind::Live)
        return;
    const int64_t first = std::clamp<int64_t>(s.shown.first + int64_t(std::llround(pages * double(s.shown.count))), 0, s.frames - s.shown.count);
    if (first != s.shown.first)
        startJob(first, s.shown.count, false);
}

double columnOf(int64_t frame)
{
    const Span& shown = state().shown;
    return shown.count > 0 ? double(frame - shown.first) * state().width / double(shown.count) : 0;
}

int64_t frameAt(double column) { return columnStart(state().shown, column); }

} // namespace overview
