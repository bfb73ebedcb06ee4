/*
 * Shows the held recording's values in words beside the window, and keeps the status line's hint
 * and place current. installCaptions makes the labels and registers follow with the session;
 * follow then rewrites all of them from the session and the analysis globals at each change. The
 * labels are reached through parts(), which is emptied when the captions are destroyed. An event
 * filter on the application clears notes at the next key or click.
 */
#include "desktop/captions.h"

#include "commands/notes.h"
#include "desktop/channel_menu.h"
#include "desktop/importing.h"
#include "import/time_text.h"
#include "procs/proc_common.h"
#include "session/session.h"
#include "state/analysis_state.h"
#include "toolkit/ws.h"
#include "window/newwin000.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QStatusBar>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

constexpr const char* kHint = "F1: keys and gestures, right-click: commands";

struct Parts {
    QLabel* captions = nullptr;
    QLabel* hint = nullptr;
    QLabel* place = nullptr;
};

// The one set of labels, shared by follow, captions and installCaptions; its pointers are null
// before the window's labels are made and after they are gone.
Parts& parts()
{
    static Parts made;
    return made;
}

std::string milliseconds(long samples)
{
    // 22050 samples at 44100 Hz give "500.0 ms". It divides by sampleFreq, so captionsText calls
    // it only after finding that above zero.
    char text[40];
    std::snprintf(text, sizeof text, "%.1f ms", 1000.0 * double(samples) / sampleFreq);
    return text;
}

std::string channelsText(int channels)
{
    return channels == 1 ? "mono" : channels == 2 ? "stereo" : std::to_string(channels) + " channels";
}

std::string label(WSCbase* control) { return control->getProperty(WSNlabelString).getString(); }

// One line per value of the left column, named, with its unit.
std::string captionsText()
{
    if (!siii || sampleFreq <= 0)
        return "The values left of the views, named and with their units, show here once a recording is held.";
    // strtol keeps just the number that the label begins with, so any text after it is not
    // repeated before "bits a sample".
    std::string text = "sample rate " + std::to_string(sampleFreq) + " Hz, " + std::to_string(std::strtol(label(newvlab_011).c_str(), nullptr, 10)) + " bits a sample\n" +
                       "points " + std::to_string(maxsize) + " samples (" + milliseconds(maxsize) + ")\n" +
                       "position sample " + std::to_string(sliderPosition()) + " (" + milliseconds(sliderPosition()) + ")\n" +
                       "segment " + std::to_string(selsize) + " samples (" + milliseconds(selsize) + "), frames of " +
                       std::to_string(selFreqSize) + " samples";
    const Held& held = session::held();
    if (held.source == Source::ImportedFile) {
        text += "\nfile " + std::to_string(held.format.rate) + " Hz " + channelsText(held.format.channels) + ", " + timeText(held.length) +
                ", analysed as " + std::to_string(kSampleRate) + " Hz mono";
        // A mono file has no choice of channel to name.
        if (held.format.channels > 1)
            text += ": " + channelName(held.channel, held.format.channels);
    }
    if (const std::string quiet = quietNote(); !quiet.empty())
        text += "\n" + quiet;
    return text;
}

void follow()
{
    Parts& p = parts();
    // The session's listeners outlive the labels, so a change may arrive when there is nothing to
    // write to.
    if (!p.captions)
        return;
    p.captions->setText(QString::fromStdString(captionsText()));
    const Held& held = session::held();
    p.hint->setVisible(held.source == Source::None);
    // An empty text leaves the place blank for sound that did not come from an imported file.
    p.place->setText(held.source == Source::ImportedFile ? QString::fromStdString(timeText(held.start) + " of " + timeText(held.length))
                                                         : QString());
}

// A note stays until the next action: a key or a click anywhere in the application. A key that is
// a shortcut comes as a ShortcutOverride only, before the shortcut acts.
class NoteClearer : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if (type == QEvent::ShortcutOverride || type == QEvent::KeyPress || type == QEvent::MouseButtonPress)
            newwin000->clearNote();
        // False lets the event go on to its receiver; true would swallow every key and click in
        // the application.
        return false;
    }
};

// The place in the file, which a click asks to change: the way to Ctrl+J that shows where it is.
class PlaceLabel : public QLabel {
public:
    PlaceLabel()
    {
        setCursor(Qt::PointingHandCursor);
        setToolTip(QStringLiteral("Click to go to a time (Ctrl+J)"));
    }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // A press that is dragged off the label before release does not count as a click.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            goToTimeFromKey();
    }
};

} // namespace

void installCaptions()
{
    Parts& p = parts();
    p.captions = new QLabel(newwin000->board());
    p.captions->setObjectName(QStringLiteral("captions"));
    p.captions->setAccessibleName(QStringLiteral("The held recording's values, with their units"));
    p.captions->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    p.captions->setWordWrap(true);
    p.captions->show();
    // The board deletes the captions with itself. Emptying all the parts then makes follow return
    // early and captions() give null, where old pointers would be used after deletion.
    QObject::connect(p.captions, &QObject::destroyed, [] { parts() = Parts{}; });
    QStatusBar* line = newwin000->statusLine();
    line->setObjectName(QStringLiteral("statusLine"));
    line->setAccessibleName(QStringLiteral("Status line"));
    p.hint = new QLabel(QString::fromUtf8(kHint));
    line->addWidget(p.hint);
    p.place = new PlaceLabel;
    p.place->setObjectName(QStringLiteral("placeInFile"));
    p.place->setAccessibleName(QStringLiteral("The held half second's place in the imported file"));
    line->addPermanentWidget(p.place);
    static NoteClearer* clearer = nullptr;
    // One filter serves the application however often the captions are made.
    if (!clearer) {
        clearer = new NoteClearer(qApp);
        qApp->installEventFilter(clearer);
    }
    session::listen("captions", follow);
    session::listenToViews("captions", follow);
    // Fills the labels for what is held now, without waiting for a change.
    follow();
}

QWidget* captions() { return parts().captions; }
