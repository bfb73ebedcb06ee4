#include "desktop/scales.h"

#include "analysis/analysis_core.h"
#include "commands/levels.h"
#include "commands/live.h"
#include "draw/cmnDraw.h"
#include "procs/proc_common.h"
#include "session/session.h"
#include "state/analysis_state.h"
#include "toolkit/ws.h"
#include "window/newwin000.h"
#include "window/views.h"

#include <QFontMetrics>
#include <QLinearGradient>
#include <QPainter>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <optional>
#include <unordered_map>

namespace {

constexpr int kRulerHeight = 16, kSideWidth = 188, kGap = 6;

// The wave views' scales are drawn over their bottom edge; the maps' beside and under them.
enum class Piece { WholeTime, SegmentTime, MapTime, MapSide };
constexpr Piece kPieces[] = {Piece::WholeTime, Piece::SegmentTime, Piece::MapTime, Piece::MapSide};

struct Content {
    std::vector<ScaleLabel> labels;
    std::vector<QLine> ticks;
    QRect bar, secondBar; // grey bars, dark at the bottom; empty: none
};

// The scales' font: a little smaller than the widget's whose numbers they are (the wave views draw
// their own time scales, in their own font; the rest stand beside the views, in the window's).
QFont scaleFont(const QWidget* of = nullptr)
{
    QFont font = (of ? of : newwin000->qwidget())->font();
    if (font.pointSizeF() > 0)
        font.setPointSizeF(font.pointSizeF() * 0.85);
    else
        font.setPixelSize(std::max(8, font.pixelSize() * 85 / 100));
    return font;
}

std::string format(const char* pattern, double value)
{
    char text[40];
    std::snprintf(text, sizeof text, pattern, value);
    return text;
}

// The decimals a step of the 1-2-5 kind needs.
int decimalsOf(double step) { return step >= 1 ? 0 : int(std::ceil(-std::log10(step) - 1e-9)); }

constexpr const char* kFileTimeSetting = "view/fileTime";

bool& fileTimeChosen()
{
    static bool chosen = WSGFsetting(kFileTimeSetting) != "half second";
    return chosen;
}

// Where the held half second starts in the recording it comes from (an imported file, or the sound
// kept from live), in its samples; none for a recording that is all there is.
std::optional<long> heldOffset()
{
    const Held& held = session::held();
    if (held.source == Source::ImportedFile || (session::keptSound() && !isLive()))
        return long(held.start);
    return std::nullopt;
}

// The offset the segment's and the maps' scales count from: the file's, unless the user chose the
// half second's own milliseconds.
std::optional<long> shownOffset() { return fileTimeChosen() ? heldOffset() : std::nullopt; }

// A time in the file, m:ss or h:mm:ss, with so many decimals of a second.
std::string fileTimeText(double seconds, int decimals)
{
    decimals = std::clamp(decimals, 0, 6);
    const double scale = std::pow(10.0, decimals);
    const long long units = std::llround(seconds * scale), whole = units / (long long)scale;
    char text[64];
    int length = whole >= 3600 ? std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", whole / 3600, whole / 60 % 60, whole % 60)
                               : std::snprintf(text, sizeof text, "%lld:%02lld", whole / 60, whole % 60);
    if (decimals > 0)
        std::snprintf(text + length, sizeof text - std::size_t(length), ".%0*lld", decimals, units % (long long)scale);
    return text;
}

// Steps 1, 2, 5 times a power of ten, from the smallest that could be wanted up.
std::vector<double> niceSteps(double smallest)
{
    std::vector<double> steps;
    for (double decade = std::pow(10.0, std::floor(std::log10(smallest))); steps.size() < 12; decade *= 10)
        for (const double m : {1.0, 2.0, 5.0})
            if (m * decade >= smallest * (1 - 1e-12))
                steps.push_back(m * decade);
    return steps;
}

// Measuring a text shapes it, which costs more than the rest of a scale: each text is measured
// once per font. (Fonts are compared by what they ask for: every scaleFont() is a copy of its own.)
QRect textBox(const QFont& font, const std::string& text)
{
    static QFont measuredWith;
    static std::unordered_map<std::string, QRect> boxes;
    if (font != measuredWith || boxes.size() > 4096) {
        measuredWith = font;
        boxes.clear();
    }
    const auto [at, made] = boxes.try_emplace(text);
    if (made)
        at->second = QFontMetrics(font).boundingRect(QString::fromStdString(text)).adjusted(-1, 0, 1, 0);
    return at->second;
}

bool overlapsAny(const std::vector<ScaleLabel>& labels, const QRect& box)
{
    for (const ScaleLabel& label : labels)
        if (label.box.adjusted(-kGap / 2, -1, kGap / 2, 1).intersects(box))
            return true;
    return false;
}

// Where the plot of a view lies in the window, and its size in pixels.
struct Plot {
    const char* view;
    QRect area;  // the drawing area, in the window
    QFont font;  // its scale's
    PlotFrame f;
    long P, Q;   // columns and rows inside the frame
};

Plot plotOf(WSCvdrawingArea* area, const char* name)
{
    const PlotFrame f = plotFrameOf(area);
    const bool drawsOwnScale = area == newvdra_001 || area == newvdra_002;
    return {name, area->qwidget()->geometry(), scaleFont(drawsOwnScale ? area->qwidget() : nullptr), f, f.W - 2 * f.mx, f.H - 2 * f.my};
}

// Of the columns about a sample, the one whose readout (the first sample the column holds) is
// nearest to it.
long columnReading(double sample, long columns, long count)
{
    const auto readout = [&](long column) { return double(column * count / columns); };
    long best = std::max(0L, long(std::floor(sample * double(columns) / double(count))) - 1);
    for (long column = best + 1; column <= best + 3 && column < columns; ++column)
        if (std::abs(readout(column) - sample) < std::abs(readout(best) - sample))
            best = column;
    return best;
}

// Time labels under a plot showing count samples from first on, at rate: round times, as dense as
// they go without touching. The column of time t is the one whose readout is nearest to t. With an
// offset, the times are the file's: the plot's first sample is offset + first in the file.
void timeLabels(Content& content, const Plot& plot, long first, long count, int rate, int top, bool over,
                std::optional<long> offset = std::nullopt)
{
    if (count <= 0 || rate <= 0 || plot.P <= 0)
        return;
    const QFont& font = plot.font;
    const long shift = offset.value_or(0);
    first += shift;
    const double firstMs = 1000.0 * double(first) / rate, spanMs = 1000.0 * double(count) / rate;
    const bool seconds = !offset && firstMs + spanMs >= 10000;
    for (const double step : niceSteps(spanMs / double(plot.P))) {
        if (seconds && step < 1)
            continue;
        Content tried;
        bool fits = true;
        for (double t = std::ceil(firstMs / step - 1e-9) * step + 0.0; t < firstMs + spanMs && fits; t += step) {
            t = t == 0 ? 0.0 : t; // no "-0"
            const double sample = t * rate / 1000.0 - double(first);
            const long column = columnReading(sample, plot.P, count);
            if (column >= plot.P)
                break;
            const int x = plot.area.left() + int(plot.f.mx + column);
            const std::string text =
                offset ? fileTimeText(t / 1000, step >= 1000 ? 0 : step >= 100 ? 1 : step >= 10 ? 2 : 3 + decimalsOf(step))
                : seconds ? format(step >= 1000 ? "%.0f s" : step >= 100 ? "%.1f s" : step >= 10 ? "%.2f s" : "%.3f s", t / 1000)
                          : format(("%." + std::to_string(decimalsOf(step)) + "f").c_str(), t);
            QRect box = textBox(font, text).adjusted(-1, 0, 1, 0);
            box.moveTo(x - box.width() / 2, over ? top - box.height() - 4 : top + 5);
            if (box.left() < plot.area.left())
                box.moveLeft(plot.area.left());
            if (box.right() > plot.area.right())
                box.moveRight(plot.area.right());
            fits = !overlapsAny(tried.labels, box);
            tried.labels.push_back({text, box, plot.view, false, int(plot.f.mx + column), seconds ? t / 1000 : t});
            tried.ticks.emplace_back(x, over ? top - 3 : top, x, over ? top : top + 3);
        }
        if (!fits || tried.labels.empty())
            continue;
        // The unit after the last number, when it has room there.
        ScaleLabel last = tried.labels.back();
        tried.labels.pop_back();
        if (!seconds && !offset) {
            QRect box = textBox(font, last.text + " ms").adjusted(-1, 0, 1, 0);
            box.moveTo(tried.ticks.back().x1() - box.width() / 2, last.box.top());
            if (box.right() > plot.area.right())
                box.moveRight(plot.area.right());
            if (!overlapsAny(tried.labels, box)) {
                last.text += " ms";
                last.box = box;
            }
        }
        tried.labels.push_back(last);
        for (auto& label : tried.labels)
            content.labels.push_back(label);
        content.ticks.insert(content.ticks.end(), tried.ticks.begin(), tried.ticks.end());
        return;
    }
}

// Amplitude labels at the left edge of a wave view, in full scale (1 is the largest sample there can
// be): round values at the rows the waveform is drawn at, the peak reaching the plot's top row.
void amplitudeLabels(Content& content, const Plot& plot)
{
    const int16_t peak = recordingPeak();
    const int rows = int(plot.f.H - 2 * plot.f.my);
    if (peak <= 0 || rows <= 0)
        return;
    // The row of a sample, as the waveform is drawn.
    const float ys = float(2.0 * peak / double(rows));
    const double yc = double(plot.f.H) * 0.5;
    const auto rowOf = [&](double sample) { return int(long(float(yc - sample / double(ys)))); };
    const double peakFs = peak / 32768.0;
    for (const double step : niceSteps(peakFs / 3)) {
        Content tried;
        bool fits = true;
        for (int k = -int(std::floor(peakFs / step + 1e-9)); k <= int(std::floor(peakFs / step + 1e-9)) && fits; ++k) {
            const double value = k * step;
            const int row = rowOf(value * 32768.0);
            const std::string text = k == 0 ? std::string("0") : format(("%+." + std::to_string(decimalsOf(step)) + "f").c_str(), value);
            QRect box = textBox(plot.font, text).adjusted(-2, 0, 2, 0);
            box.moveTo(plot.area.left() + 4, plot.area.top() + row - box.height() / 2);
            fits = !overlapsAny(tried.labels, box);
            if (!overlapsAny(content.labels, box)) // the time scale's numbers go first
                tried.labels.push_back({text, box, plot.view, true, row, value});
        }
        if (!fits)
            continue;
        content.labels.insert(content.labels.end(), tried.labels.begin(), tried.labels.end());
        return;
    }
}

// In kHz, the unit only after the top one.
std::string kilohertzText(double hz, int decimals, bool withUnit)
{
    return format(("%." + std::to_string(decimals) + (withUnit ? "f kHz" : "f")).c_str(), hz / 1000);
}

// Frequency labels beside a map: round frequencies at the rows whose readout is nearest, and half
// the analysed rate at the top row. rightOf: the labels stand right of x, else they end left of x.
void frequencyLabels(Content& content, const Plot& plot, int x, bool rightOf)
{
    const long bins = selFreqSize / 2;
    if (sampleFreq <= 0 || bins <= 0 || plot.Q <= 0)
        return;
    const QFont font = scaleFont();
    const double binHz = double(sampleFreq) / selFreqSize, half = sampleFreq / 2.0;
    const auto place = [&](Content& into, double hz, long v, const std::string& text) {
        const int y = plot.area.top() + int(plot.f.H - plot.f.my - v);
        QRect box = textBox(font, text);
        box.moveTop(y - box.height() / 2);
        rightOf ? box.moveLeft(x + 5) : box.moveRight(x - 5);
        into.labels.push_back({text, box, plot.view, true, int(plot.f.H - plot.f.my - v), hz});
        into.ticks.emplace_back(rightOf ? x : x - 3, y, rightOf ? x + 3 : x, y);
    };
    const std::string topText = kilohertzText(half, half == std::floor(half / 1000) * 1000 ? 0 : 2, true);
    for (const double step : niceSteps(half * 14 / double(plot.Q))) {
        Content tried;
        place(tried, half, plot.Q - 1, topText);
        const ScaleLabel topLabel = tried.labels.back();
        tried.labels.clear();
        bool fits = true;
        for (double hz = 0; hz < half && fits; hz += step) {
            const long bin = long(std::lround(hz / binHz));
            const long v = std::min(plot.Q - 1, long(std::floor((double(bin) + 0.5) * double(plot.Q) / double(bins))));
            Content one;
            place(one, hz, v, kilohertzText(hz, decimalsOf(step / 1000), false));
            if (overlapsAny({topLabel}, one.labels[0].box))
                break; // the top's own label stands there
            fits = !overlapsAny(tried.labels, one.labels[0].box);
            tried.labels.push_back(one.labels[0]);
            tried.ticks.push_back(one.ticks[0]);
        }
        if (!fits)
            continue;
        tried.labels.push_back(topLabel);
        tried.ticks.emplace_back(rightOf ? x : x - 3, topLabel.box.center().y(), rightOf ? x + 3 : x, topLabel.box.center().y());
        content.labels.insert(content.labels.end(), tried.labels.begin(), tried.labels.end());
        content.ticks.insert(content.ticks.end(), tried.ticks.begin(), tried.ticks.end());
        return;
    }
}

// A grey bar beside a map's plot, 0 at the bottom row and 255 at the top, and labels at the rows
// of the given values; greyOf turns a value into its grey (outside 0..255: not shown).
void greyBar(Content& content, const Plot& plot, int barLeft, const std::vector<double>& values,
             const std::function<double(double)>& greyOf, const std::function<std::string(double)>& textOf)
{
    const int bottom = plot.area.top() + int(plot.f.H - plot.f.my), top = bottom - int(plot.Q) + 1;
    content.bar = QRect(barLeft, top, 10, bottom - top + 1);
    const QFont font = scaleFont();
    for (const double value : values) {
        const double grey = greyOf(value);
        if (!(grey >= 0 && grey <= 255))
            continue;
        const int y = bottom - int(std::lround(grey / 255.0 * double(plot.Q - 1)));
        QRect box = textBox(font, textOf(value));
        box.moveTop(y - box.height() / 2);
        box.moveLeft(barLeft + 15);
        if (overlapsAny(content.labels, box))
            continue;
        content.labels.push_back({textOf(value), box, plot.view, true, y - plot.area.top(), value});
        content.ticks.emplace_back(barLeft + 10, y, barLeft + 12, y);
    }
}

Content contentOf(Piece piece)
{
    Content content;
    if (!siii || sampleFreq <= 0)
        return content;
    const Plot whole = plotOf(newvdra_001, "newvdra_001"), segment = plotOf(newvdra_002, "newvdra_002");
    const Plot power = plotOf(newvdra_000, "newvdra_000"), phase = plotOf(newvdra_003, "newvdra_003");
    const long frames = long(selsize) - selFreqSize;
    switch (piece) {
    case Piece::WholeTime:
        timeLabels(content, whole, 0, maxsize, sampleFreq, whole.area.bottom() + 1, true);
        amplitudeLabels(content, whole);
        break;
    case Piece::SegmentTime:
        if (seliii) {
            timeLabels(content, segment, sliderPosition(), selsize, sampleFreq, segment.area.bottom() + 1, true, shownOffset());
            amplitudeLabels(content, segment);
        }
        break;
    case Piece::MapTime:
        if (seliii && frames > 0) {
            timeLabels(content, power, sliderPosition(), frames, sampleFreq, power.area.bottom() + 1, false, shownOffset());
            timeLabels(content, phase, sliderPosition(), frames, sampleFreq, phase.area.bottom() + 1, false, shownOffset());
        }
        break;
    case Piece::MapSide: {
        if (!seliii || frames <= 0)
            break;
        // The two maps share their rows: one frequency scale serves both.
        const int x = phase.area.right() + 1;
        frequencyLabels(content, phase, x, true);
        greyBar(content, phase, x + 66, {-3, -2, -1, 0, 1, 2, 3}, [](double r) { return 128.0 + r * 128.0 / kPhaseMapPi; },
                [](double r) { return r == 3 ? std::string("+3 rad") : r == 0 ? std::string("0") : format("%+.0f", r); });
        const double peak = powerMapPeak();
        if (peak > 0) {
            // The grey of d dB, by the formula the readout turns greys into dB with, run backwards.
            const double fullScale = mapFullScale(selFreqSize);
            // The top end first, where the map's largest value stands, so that it is always
            // labelled; then every 20 dB that leaves room.
            const double topDb = powerMapDbfs(255, selFreqSize);
            std::vector<double> decibels{topDb};
            for (double d = 0; d >= -200; d -= 20)
                decibels.push_back(d);
            Content bar;
            greyBar(
                bar, power, x + 124, decibels,
                [&](double d) { return d == topDb ? 255.0 : 255.0 * std::log1p(fullScale * fullScale * std::pow(10.0, d / 10)) / peak; },
                [&](double d) { return d == topDb ? format("%.1f dB", d) : d == 0 ? std::string("0 dB") : format("%.0f dB", d); });
            content.labels.insert(content.labels.end(), bar.labels.begin(), bar.labels.end());
            content.ticks.insert(content.ticks.end(), bar.ticks.begin(), bar.ticks.end());
            content.secondBar = bar.bar;
        }
        break;
    }
    }
    return content;
}

// One scale: paints what contentOf gives, in the window's coordinates moved to its own.
class ScaleWidget : public QWidget {
public:
    ScaleWidget(QWidget* window, Piece piece) : QWidget(window), piece_(piece)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFont(scaleFont());
        setAccessibleName(QString::fromUtf8(piece == Piece::MapTime ? "The maps' time scale, in ms"
                                            : piece == Piece::MapSide ? "The maps' frequency scale, and grey bars of phase in rad and power in dB"
                                                                      : "A wave view's time scale"));
    }

    Piece piece() const { return piece_; }

    // Repaints only when what it shows has changed (the live view renews many times a second).
    void follow()
    {
        Content content = shown_ ? contentOf(piece_) : Content{};
        if (WSCvdrawingArea* area = piece_ == Piece::WholeTime ? newvdra_001 : piece_ == Piece::SegmentTime ? newvdra_002 : nullptr) {
            // The time labels come first, each with its tick; then the amplitude labels, at their rows.
            std::vector<WSCvdrawingArea::ScaleTick> ticks;
            const int left = area->qwidget()->x();
            std::size_t time = 0;
            for (const ScaleLabel& label : content.labels) {
                if (label.atRow)
                    ticks.push_back({0, label.text, label.at});
                else
                    ticks.push_back({time < content.ticks.size() ? content.ticks[time++].x1() - left : label.box.center().x() - left, label.text});
            }
            area->setScaleTicks(ticks);
        }
        if (!sameAs(content)) {
            content_ = std::move(content);
            update();
        }
    }

    void show(bool shown)
    {
        shown_ = shown;
        setVisible(shown && piece_ != Piece::WholeTime && piece_ != Piece::SegmentTime);
        follow();
    }

    const Content& content() const { return content_; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.translate(-pos());
        for (const QRect& bar : {content_.bar, content_.secondBar}) {
            if (bar.isEmpty())
                continue;
            QLinearGradient grey(bar.bottomLeft(), bar.topLeft());
            grey.setColorAt(0, Qt::black);
            grey.setColorAt(1, Qt::white);
            painter.fillRect(bar, grey);
            painter.setPen(QColor(120, 120, 120));
            painter.drawRect(bar.adjusted(0, 0, -1, -1));
        }
        painter.setPen(palette().color(QPalette::WindowText));
        for (const QLine& tick : content_.ticks)
            painter.drawLine(tick);
        for (const ScaleLabel& label : content_.labels)
            painter.drawText(label.box, Qt::AlignCenter, QString::fromStdString(label.text));
    }

private:
    bool sameAs(const Content& other) const
    {
        if (other.bar != content_.bar || other.secondBar != content_.secondBar || other.labels.size() != content_.labels.size())
            return false;
        for (std::size_t i = 0; i < other.labels.size(); ++i)
            if (other.labels[i].text != content_.labels[i].text || other.labels[i].box != content_.labels[i].box)
                return false;
        return true;
    }

    Piece piece_;
    bool shown_ = false;
    Content content_;
};

std::vector<ScaleWidget*>& widgets()
{
    static std::vector<ScaleWidget*> made;
    return made;
}

void followAll()
{
    for (ScaleWidget* widget : widgets())
        widget->follow();
}

} // namespace

void installScales()
{
    QWidget* window = newwin000->board(); // beside the views, in their coordinates
    widgets().clear();
    for (const Piece piece : kPieces) {
        auto* widget = new ScaleWidget(window, piece);
        QObject::connect(widget, &QObject::destroyed, [widget] { std::erase(widgets(), widget); });
        widgets().push_back(widget);
    }
    session::listen("scales", followAll);
    // Live, the maps renew without a procedure: their numbers follow four times a second.
    auto* live = new QTimer(window);
    live->setInterval(250);
    QObject::connect(live, &QTimer::timeout, [] {
        if (isLive())
            followAll();
    });
    live->start();
    // The selectors, the slider and the steps change the views; the maps renew through them too.
    session::listenToViews("scales", followAll);
}

void placeScales(bool shown)
{
    const QRect power = newvdra_000->qwidget()->geometry(), phase = newvdra_003->qwidget()->geometry();
    for (ScaleWidget* widget : widgets()) {
        if (widget->piece() == Piece::MapTime)
            widget->setGeometry(power.left(), power.bottom() + 1, phase.right() - power.left() + 1, kRulerHeight);
        else if (widget->piece() == Piece::MapSide)
            widget->setGeometry(phase.right() + 1, phase.top(), kSideWidth, phase.height());
        widget->show(shown);
    }
}

bool fileTimeShown() { return fileTimeChosen(); }

void showFileTime(bool shown)
{
    fileTimeChosen() = shown;
    WSGFkeepSetting(kFileTimeSetting, shown ? "file" : "half second");
    followAll();
}

QRect scalesSideColumn()
{
    for (const ScaleWidget* widget : widgets())
        if (widget->piece() == Piece::MapSide)
            return widget->geometry();
    return {};
}

std::vector<ScaleLabel> scaleLabels()
{
    std::vector<ScaleLabel> labels;
    for (ScaleWidget* widget : widgets()) {
        widget->follow();
        labels.insert(labels.end(), widget->content().labels.begin(), widget->content().labels.end());
    }
    return labels;
}
