/*
 * Connects the built main window to the desktop: dropped files, keyboard shortcuts, tooltips with
 * the values under the mouse, and dialogs placed beside the window. installDesktopIntegration puts
 * one event filter on the window and its four drawing areas and ties the keys to actions. Drops
 * and several keys run the activation procedure of the existing buttons, so they take the same
 * path as a click. The readouts use the global analysis state and the slider's position. The
 * window and its widgets must exist before any of this is called.
 */
#include "app/desktop.h"

#include "app/listen.h"
#include "app/record.h"
#include "app/save_and_copy.h"
#include "app/newwin000.h"
#include "draw/cmnDraw.h"
#include "state/analysis_state.h"
#include "toolkit/ws.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QHelpEvent>
#include <QMimeData>
#include <QShortcut>
#include <QSlider>
#include <QToolTip>
#include <QUrl>
#include <QWidget>

#include <cstdio>
#include <cstring>

void openAsIfChosen(const std::string& path)
{
    // The previous answer is kept and put back after the press, so later dialogs behave as before.
    // The path is captured by value, so the answer does not depend on the caller's string.
    WSCfileSelectAnswer previous = WSGFsetFileSelectAnswer([path](const WSCfileSelect&) { return std::optional<std::string>(path); });
    newvbtn_000->execProcedure(WSEV_ACTIVATE);
    WSGFsetFileSelectAnswer(std::move(previous));
}

namespace {


// The toolkit gives the value as text; text that is not a number leaves the position at 0.
long sliderPosition()
{
    long p = 0;
    std::sscanf(newvsli_000->getProperty(WSNvalue).getString(), "%ld", &p);
    return p;
}

// Values reach snprintf unconverted, so each must match its specifier: long for %ld, int for %d.
// Text beyond 199 characters is cut off.
std::string format(const char* pattern, auto... values)
{
    char text[200];
    std::snprintf(text, sizeof text, pattern, values...);
    return text;
}

// Sample under column x of a wave view showing count samples, or -1.
long sampleUnder(const PlotFrame& f, int x, long count)
{
    if (x < f.mx || x > f.W - f.mx || count <= 0)
        return -1;
    // With W 520, mx 10 and 1000 samples the plot is 500 wide, so column 260 gives 250 * 1000 /
    // 500 = sample 500. The right edge, column 510, gives 1000, one past the last sample, and
    // becomes -1.
    const long k = long(double(x - f.mx) * double(count) / double(f.W - 2 * f.mx));
    return k < count ? k : -1;
}

std::string mapReadout(const PlotFrame& f, int x, int y)
{
    if (!seliii || !resultPow || !resultPhs || sampleFreq <= 0)
        return {};
    const long P = f.W - 2 * f.mx, Q = f.H - 2 * f.my;
    // Pixel rows count downwards but frequency rises upwards, so v is measured from the bottom of
    // the plot and bin 0 lies there.
    const long u = x - f.mx, v = f.H - f.my - y;
    if (u < 0 || u >= P || v < 0 || v >= Q)
        return {};
    // The maps hold one frame per sample step and half as many bins as the transform has points.
    // With selsize 4096 and selFreqSize 1024 there are 3072 frames and 512 bins; in a plot 256
    // high, v = 64 gives bin 128, which at 44100 Hz is 5512.5 Hz.
    const long frames = long(selsize) - selFreqSize, bins = selFreqSize / 2;
    const long frame = std::min(frames - 1, long(double(u) * double(frames) / double(P)));
    const long bin = std::min(bins - 1, long(double(v) * double(bins) / double(Q)));
    // Frames count from the start of the selection, so the slider's position is added to give a
    // place in the whole recording.
    const long sample = sliderPosition() + frame;
    // Values are stored bin by bin, with all frames of one bin side by side. Phase is centred on
    // 128: a stored 192 reads as 64 * 3.14 / 128 = 1.57 rad, and 0 as -3.14.
    const double phaseRadians = (resultPhs[bin * frames + frame] - 128.0) * 3.14 / 128.0;
    return format("time %ld samples (%.2f ms)\nfrequency %.1f Hz\npower %.2f of 255\nphase %.3f rad", sample,
                  1000.0 * double(sample) / sampleFreq, double(bin) * sampleFreq / selFreqSize,
                  resultPow[bin * frames + frame], phaseRadians);
}

} // namespace

std::string readoutAt(const char* areaInstanceName, int x, int y)
{
    // A name that belongs to no drawing area finds nothing and gives an empty text, so the event
    // filter can pass the name of any widget it watches.
    WSCbase* area = WSGIappObjectList()->getInstance(WSCvdrawingArea::kClassName, areaInstanceName);
    if (!area || !siii)
        return {};
    const PlotFrame f = plotFrameOf(area);
    if (y < f.my || y > f.H - f.my)
        return {};
    if (std::strcmp(areaInstanceName, "newvdra_001") == 0) {
        const long k = sampleUnder(f, x, maxsize);
        return k < 0 ? std::string() : format("sample %ld\nvalue %d", k, int(siii[k]));
    }
    // This view shows the selection, so its sample numbers are shifted by the slider's position to
    // agree with those of the whole recording.
    if (std::strcmp(areaInstanceName, "newvdra_002") == 0) {
        const long k = seliii ? sampleUnder(f, x, selsize) : -1;
        return k < 0 ? std::string() : format("sample %ld\nvalue %d", sliderPosition() + k, int(seliii[k]));
    }
    return mapReadout(f, x, y);
}

namespace {

// Drops on the window, readouts on the drawing areas.
class DesktopFilter : public QObject {
public:
    using QObject::QObject;

protected:
    // Returning true ends the event here; false passes it on to the widget.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            // Drag enter and drag move events both derive from QDropEvent, so one cast serves
            // both. They must be accepted here for the drop itself to be delivered.
            auto* drag = static_cast<QDropEvent*>(event);
            if (droppedFile(drag->mimeData()).isEmpty() || !takeAsCopy(drag))
                return false;
            return true;
        }
        case QEvent::Drop: {
            auto* drop = static_cast<QDropEvent*>(event);
            const QString path = droppedFile(drop->mimeData());
            if (path.isEmpty() || !takeAsCopy(drop))
                return false;
            // encodeName turns the path into the bytes the file system uses, which is the form
            // openAsIfChosen takes.
            openAsIfChosen(QFile::encodeName(path).toStdString());
            return true;
        }
        case QEvent::Close:
            // The filter also watches the drawing areas, so the window is checked first. Ignoring
            // the event keeps the window open when the recording may not be dropped.
            if (watched == newwin000->qwidget() && !mayDropRecording()) {
                event->ignore();
                return true;
            }
            return false;
        case QEvent::ToolTip: {
            auto* help = static_cast<QHelpEvent*>(event);
            const std::string text = readoutAt(watched->objectName().toUtf8().constData(), help->pos().x(), help->pos().y());
            // Without hiding it, the last readout could stay on screen after the mouse has moved
            // to a spot that has none.
            if (text.empty())
                QToolTip::hideText();
            else
                QToolTip::showText(help->globalPos(), QString::fromStdString(text), static_cast<QWidget*>(watched));
            return true;
        }
        default:
            return false;
        }
    }

private:
    // A dropped file is only read: the drop is taken as a copy (or a link), never as a move, which
    // would let the drag's source delete the user's file. False when the source offers neither.
    static bool takeAsCopy(QDropEvent* drop)
    {
        // Copy is tried first, and link only if the source does not offer copy.
        for (const Qt::DropAction action : {Qt::CopyAction, Qt::LinkAction}) {
            if (drop->possibleActions() & action) {
                drop->setDropAction(action);
                drop->accept();
                return true;
            }
        }
        return false;
    }

    // The one local file being dropped, or nothing.
    static QString droppedFile(const QMimeData* data)
    {
        // Several files at once are refused, as a single recording is opened at a time.
        if (!data || !data->hasUrls() || data->urls().size() != 1 || !data->urls().first().isLocalFile())
            return {};
        return data->urls().first().toLocalFile();
    }
};

} // namespace

void placeBesideWindow(WSCbase* dialog)
{
    const auto beside = [](const char* property) {
        long value = 0;
        // A window at "100" puts the dialog at "120"; a position that cannot be read counts as 0
        // and gives "20".
        std::sscanf(newwin000->getProperty(property).getString(), "%ld", &value);
        return std::to_string(value + 20);
    };
    dialog->setPropertyV(WSNx, beside(WSNx).c_str());
    dialog->setPropertyV(WSNy, beside(WSNy).c_str());
}

void showMessageBesideWindow(const std::string& text)
{
    WSCmessageDialog* dialog = WSGIappMessageDialog();
    // Position and text are set before popup(), so the dialog appears in place with its message.
    placeBesideWindow(dialog);
    dialog->setPropertyV(WSNlabelString, text.c_str());
    dialog->popup();
}

void installDesktopIntegration()
{
    QWidget* window = newwin000->qwidget();
    // The window is the filter's parent and deletes it, as it does the shortcuts created below.
    auto* filter = new DesktopFilter(window);
    window->setAcceptDrops(true);
    window->installEventFilter(filter);
    for (WSCvdrawingArea* area : {newvdra_001, newvdra_002, newvdra_000, newvdra_003})
        area->qwidget()->installEventFilter(filter);

    // The keyboard follows the layout: the file, the position, the two sizes, then the steps.
    QWidget* const tabOrder[] = {newvbtn_000->qwidget(), newvsli_000->qwidget(), newcomb_000->qwidget(),
                                 newcomb_001->qwidget(), newvbtn_001->qwidget(), newvbtn_002->qwidget()};
    // setTabOrder links one pair at a time, so the pairs are set from first to last to form a
    // single chain.
    for (std::size_t i = 1; i < std::size(tabOrder); ++i)
        QWidget::setTabOrder(tabOrder[i - 1], tabOrder[i]);

    // The returned function keeps its own copy of the button pointer, since it runs long after
    // this call has returned.
    const auto press = [](WSCbase* button) { return [button] { button->execProcedure(WSEV_ACTIVATE); }; };
    QObject::connect(new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_O), window), &QShortcut::activated, press(newvbtn_000));
    QObject::connect(new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q), window), &QShortcut::activated, [] {
        // Quitting by key asks the same question as closing the window.
        if (mayDropRecording())
            QApplication::quit();
    });
    QObject::connect(new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_R), window), &QShortcut::activated, recordFromKey);
    QObject::connect(new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S), window), &QShortcut::activated,
                     saveRecordingFromKey);
    QObject::connect(new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_S), window), &QShortcut::activated, saveSnapshotFromWindow);
    QObject::connect(new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_C), window), &QShortcut::activated, copyPicture);
    QObject::connect(new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C), window), &QShortcut::activated, copyMapValues);
    // Space plays whatever has the focus, as in audio editors; Enter and Return press a button.
    QObject::connect(new QShortcut(QKeySequence(Qt::Key_Space), window), &QShortcut::activated,
                     [] { playOrStopFromKey(PlayWhat::Segment); });
    QObject::connect(new QShortcut(QKeySequence(Qt::SHIFT | Qt::Key_Space), window), &QShortcut::activated,
                     [] { playOrStopFromKey(PlayWhat::Whole); });
    QObject::connect(new QShortcut(QKeySequence(Qt::Key_Escape), window), &QShortcut::activated, [] {
        // A running recording takes precedence: Escape cancels it, and stops playback only when
        // nothing is being recorded.
        if (isRecording())
            cancelRecording();
        else
            stopPlaying();
    });
    // Left and Right step the position; when the slider has the focus, they move it as its own keys do.
    const auto step = [](WSCbase* button, QAbstractSlider::SliderAction sliderAction) {
        // The window's shortcut takes the arrow keys before the slider sees them, so a focused
        // slider is moved through triggerAction. Otherwise the step button is activated. The focus
        // is looked up at each key press, not when the shortcut is made.
        return [button, sliderAction] {
            auto* slider = static_cast<QSlider*>(newvsli_000->qwidget());
            if (QApplication::focusWidget() == slider)
                slider->triggerAction(sliderAction);
            else
                button->execProcedure(WSEV_ACTIVATE);
        };
    };
    QObject::connect(new QShortcut(QKeySequence(Qt::Key_Left), window), &QShortcut::activated,
                     step(newvbtn_001, QAbstractSlider::SliderSingleStepSub));
    QObject::connect(new QShortcut(QKeySequence(Qt::Key_Right), window), &QShortcut::activated,
                     step(newvbtn_002, QAbstractSlider::SliderSingleStepAdd));
}
