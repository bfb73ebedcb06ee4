/*
 * Paints the overview of a file and turns the mouse into requests to the owner. The columns are
 * drawn into an off-screen device and kept as an image, which each paint stretches to the widget
 * before laying the band, the heard line, the axis and the note over it. A press notes the span
 * and the band as they stand, moves are reckoned from those notes, and the release asks for the
 * half second. The strip never alters the shown span or band itself: the result of a request is
 * seen once the owner calls setShown or setColumns.
 */
#include "desktop/overview_strip.h"

#include "import/time_text.h"
#include "state/analysis_state.h"
#include "toolkit/ws.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// A time on the axis, to the precision its step needs: m:ss, or h:mm:ss past an hour.
std::string axisText(double seconds, double step)
{
    // The time goes through samples at kSampleRate, whatever the file's own rate, since timeText
    // is given samples. Its three decimals are then cut to what the step can tell apart: 65.5 s at
    // a step of 0.5 is 1:05.500 and becomes 1:05.5.
    const int64_t samples = int64_t(std::llround(seconds * kSampleRate));
    const std::string full = timeText(samples); // m:ss.mmm or h:mm:ss.mmm
    // Four characters are the point and the three decimals: 1:05.000 becomes 1:05.
    if (step >= 1)
        return full.substr(0, full.size() - 4);
    if (step >= 0.1)
        return full.substr(0, full.size() - 2);
    if (step >= 0.01)
        return full.substr(0, full.size() - 1);
    return full;
}

} // namespace

OverviewStrip::OverviewStrip(QWidget* parent, Requests requests) : QWidget(parent), requests_(std::move(requests))
{
    setObjectName("overview");
    setAccessibleName("Overview of the whole recording");
    setAccessibleDescription("The envelope above the power over time and frequency of the whole file, with the held "
                             "half second as a band: click to take the half second there, drag the band, use the "
                             "wheel to zoom");
    setMinimumSize(kOverviewStripColumns, kLeastHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    device_ = std::unique_ptr<WSDmwindowDev>(WSDmwindowDev::getNewInstance());
    setMouseTracking(false);
}

// Defined here because the header only declares WSDmwindowDev, and the unique_ptr needs the whole
// type to delete it.
OverviewStrip::~OverviewStrip() = default;

QSize OverviewStrip::sizeHint() const { return {kOverviewStripColumns, kLeastHeight}; }

void OverviewStrip::setShown(const Shown& shown)
{
    shown_ = shown;
    // A repaint is enough: the picture depends on the columns and the height alone, so moving the
    // band or the heard line does not draw it again.
    update();
}

void OverviewStrip::setColumns(const OverviewColumns& columns)
{
    columns_ = columns;
    redraw();
}

void OverviewStrip::setNote(const std::string& note)
{
    if (note_ != note) {
        note_ = note;
        update();
    }
}

// The axis takes its 18 pixels off the height, but the picture never goes below its least: 200
// gives 182, and 150 gives 160.
int OverviewStrip::pictureHeight() const { return std::max(kLeastPictureHeight, height() - kAxisHeight); }

// Mouse positions are divided by this and columns multiplied by it, so both hold while the picture
// is stretched: 800 pixels showing 400 columns give 2. The max keeps a span without columns from
// dividing by zero.
double OverviewStrip::pixelsAColumn() const { return double(width()) / std::max(1, shown_.span.columns); }

void OverviewStrip::redraw()
{
    // Without columns the device is still one column wide, so that it never gets an empty size. It
    // is made again only when the size differs.
    const int columns = std::max<int>(1, int(columns_.size()));
    if (device_->width() != columns || device_->height() != pictureHeight())
        device_->createImage(columns, pictureHeight());
    drawOverview(device_.get(), columns_);
    WSGFtoScreenImage(*device_, picture_);
    update();
}

void OverviewStrip::resizeEvent(QResizeEvent*)
{
    // The owner hears of the new width first; the columns held by then are redrawn at the new
    // height and stretched until others come.
    if (requests_.widthChanged)
        requests_.widthChanged();
    redraw();
}

void OverviewStrip::paintEvent(QPaintEvent*)
{
    painted_ = true;
    QPainter painter(this);
    painter.fillRect(rect(), palette().window());
    const int pictureRows = pictureHeight();
    // With no rate there is no time to show. Returning here also keeps paintAxis from dividing by
    // a rate of 0.
    if (shown_.rate <= 0) {
        painter.fillRect(QRect(0, 0, width(), pictureRows), QColor(235, 235, 235));
        painter.setPen(QColor(90, 90, 90));
        // Broken into lines where it would not fit on one.
        painter.drawText(QRect(8, 0, width() - 16, pictureRows), Qt::AlignCenter | Qt::TextWordWrap, QString::fromStdString(note_));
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

void OverviewStrip::mousePressEvent(QMouseEvent* event)
{
    // The live sound flows: what it holds is taken by freezing it.
    if (event->button() != Qt::LeftButton || shown_.rate <= 0 || shown_.live)
        return;
    pressColumn_ = event->position().x() / pixelsAColumn();
    // The span and the band are copied because the owner may show another span during the drag.
    // Each move is measured from the press, so that steps and their rounding do not add up.
    pressSpan_ = shown_.span;
    pressBandFirst_ = shown_.bandFirst;
    const double bandLeft = shown_.span.columnOf(shown_.bandFirst), bandRight = shown_.span.columnOf(shown_.bandFirst + shown_.bandCount);
    // The axis is tested first, as it lies below the band. The band can be caught three columns to
    // either side, so that a very narrow one can still be taken.
    if (event->position().y() >= pictureHeight())
        grabbed_ = Grab::Axis;
    else if (shown_.bandFirst >= 0 && pressColumn_ >= bandLeft - 3 && pressColumn_ <= bandRight + 3)
        grabbed_ = Grab::Band;
    else
        grabbed_ = Grab::Click;
}

void OverviewStrip::mouseMoveEvent(QMouseEvent* event)
{
    const double moved = event->position().x() / pixelsAColumn() - pressColumn_;
    if (grabbed_ == Grab::Band) {
        // Columns become frames by the span at the press: 5 columns in a span of 80000 frames over
        // 800 columns are 500 frames.
        const int64_t frames = int64_t(std::llround(moved * double(pressSpan_.count) / pressSpan_.columns));
        // The band stays whole within the file. The inner max keeps the upper limit from falling
        // below 0 when the band is longer than the file.
        dragBandFirst_ = std::clamp<int64_t>(pressBandFirst_ + frames, 0, std::max<int64_t>(0, shown_.frames - shown_.bandCount));
        update();
    } else if (grabbed_ == Grab::Axis && pressSpan_.count < shown_.frames) {
        const StripSpan dragged = pressSpan_.draggedBy(moved, shown_.frames);
        // Asked only when the start differs from the one shown, so that pulling on against an end
        // of the file asks nothing more.
        if (dragged.first != shown_.span.first && requests_.spanAsked)
            requests_.spanAsked(dragged);
    }
}

void OverviewStrip::mouseReleaseEvent(QMouseEvent* event)
{
    const Grab grabbed = std::exchange(grabbed_, Grab::None);
    if (event->button() != Qt::LeftButton || shown_.rate <= 0 || !requests_.halfSecondAsked)
        return;
    // A band pressed but not moved still has -1 here and asks for nothing. The exchange ends the
    // drag before the owner is called, so paintBand goes back to the band the owner shows.
    if (grabbed == Grab::Band && dragBandFirst_ >= 0) {
        requests_.halfSecondAsked(std::exchange(dragBandFirst_, -1));
    } else if (grabbed == Grab::Click) {
        // The half second centred on the time clicked.
        requests_.halfSecondAsked(shown_.span.frameAt(event->position().x() / pixelsAColumn()) - shown_.bandCount / 2);
    }
}

void OverviewStrip::wheelEvent(QWheelEvent* event)
{
    // One usual wheel notch is 120 units. A notch up gives the factor 0.5, half the span, and a
    // notch down gives 2; the column under the mouse goes along as the point to hold still.
    const double notches = event->angleDelta().y() / 120.0;
    if (shown_.rate <= 0 || notches == 0 || shown_.live || !requests_.zoomAsked)
        return;
    requests_.zoomAsked(std::pow(2.0, -notches), event->position().x() / pixelsAColumn());
    event->accept();
}

void OverviewStrip::paintBand(QPainter& painter)
{
    // While the band is dragged its new place wins over the owner's, which does not change until
    // the release.
    const int64_t first = dragBandFirst_ >= 0 ? dragBandFirst_ : shown_.bandFirst;
    if (first < 0)
        return;
    const double scale = pixelsAColumn();
    const double left = shown_.span.columnOf(first) * scale, right = shown_.span.columnOf(first + shown_.bandCount) * scale;
    if (right < 0 || left > width())
        return;
    // At least two pixels wide, so that a half second of an hour shows.
    const QRectF band(left, 0, std::max(2.0, right - left), pictureHeight());
    painter.fillRect(band, QColor(60, 120, 220, 70));
    painter.setPen(QColor(60, 120, 220, 220));
    painter.drawRect(band.adjusted(0, 0, -1, -1));
}

void OverviewStrip::paintHeard(QPainter& painter)
{
    if (!shown_.heard)
        return;
    const double x = shown_.span.columnOf(*shown_.heard) * pixelsAColumn();
    if (x >= 0 && x < width())
        painter.fillRect(QRectF(x, 0, 1, pictureHeight()), QColor(220, 30, 30));
}

void OverviewStrip::paintAxis(QPainter& painter)
{
    const double seconds = double(shown_.span.count) / shown_.rate, first = double(shown_.span.first) / shown_.rate;
    // The smallest round step that leaves room for a label.
    static const double kSteps[] = {0.001, 0.002, 0.005, 0.01, 0.02, 0.05, 0.1, 0.2, 0.5, 1, 2, 5, 10, 15, 30,
                                    60, 120, 300, 600, 900, 1800, 3600, 7200, 18000, 36000};
    // 60 s over 800 pixels need at least 7.5 s a label, so the step is 10 s and the labels stand
    // about 133 pixels apart.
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
    // Starts at the first multiple of the step in the span, so that labels keep to round times as
    // it moves: from 12.3 s at a step of 5 the first is 15 s.
    for (double t = std::max(0.0, std::ceil(first / step) * step); t <= first + seconds; t += step) {
        const double x = (t - first) * width() / seconds;
        painter.drawLine(QPointF(x, top), QPointF(x, top + 4));
        const QString label = QString::fromStdString(axisText(t, step));
        const int wide = painter.fontMetrics().horizontalAdvance(label);
        // Labels near the ends are pushed inside the widget, while their ticks stay at the true
        // time.
        const double left = std::clamp(x - wide / 2.0, 0.0, double(width() - wide));
        painter.drawText(QPointF(left, top + kAxisHeight - 4), label);
    }
}
