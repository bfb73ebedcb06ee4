/*
 * Gives the window's controls, value labels and views the names and descriptions that a screen
 * reader speaks. Two fixed tables pair widgets with their texts, and installAccessibleNames goes
 * through them once, after the window is built. The names that carry values are made by
 * nameValueLabels, which runs at once and then again whenever the session tells its listeners of a
 * change.
 */
#include "desktop/accessibility.h"

#include "procs/proc_common.h"
#include "session/session.h"
#include "state/analysis_state.h"
#include "toolkit/ws.h"
#include "window/newwin000.h"
#include "window/views.h"

#include <QWidget>

#include <string>

namespace {

// A control's description is its tooltip (which names its keys), where the table gives none.
const struct {
    const char* className;
    const char* instanceName;
    const char* name;
    const char* description;
} kControls[] = {
    {WSCvbtn::kClassName, "newvbtn_000", "select WAVE", nullptr},
    {WSCvslider::kClassName, "newvsli_000", "segment position", "Where the segment starts in the recording"},
    {WSCcomboBox::kClassName, "newcomb_000", "segment length", "Segment length in samples"},
    {WSCcomboBox::kClassName, "newcomb_001", "frame length", "Frame length in samples"},
    {WSCvbtn::kClassName, "newvbtn_001", "back", nullptr},
    {WSCvbtn::kClassName, "newvbtn_002", "forw", nullptr},
    {WSCvlabel::kClassName, "newvlab_002", "time-frequency power", "Title of the power map"},
    {WSCvlabel::kClassName, "newvlab_007", "time-frequency phase", "Title of the phase map"},
};

// The labels that show the recording: what each means, and its value as read aloud.
const struct {
    const char* instanceName;
    const char* meaning;
    // A function, not a text: it is called each time the names are renewed, so it reads the values
    // of that moment.
    std::string (*value)();
} kValueLabels[] = {
    {"newvlab_000", "file", [] { return std::string(newvlab_000->getProperty(WSNlabelString).getString()); }},
    {"newvlab_005", "sample rate", [] { return std::to_string(sampleFreq) + " Hz"; }},
    {"newvlab_011", "bits per sample", [] { return std::string("16"); }},
    {"newvlab_012", "samples", [] { return std::to_string(maxsize); }},
    {"newvlab_013", "position", [] { return std::to_string(sliderPosition()) + " samples"; }},
};

void nameValueLabels()
{
    for (const auto& label : kValueLabels) {
        WSCbase* widget = findWidget(WSCvlabel::kClassName, label.instanceName);
        // A label that is not found is passed over, and the others are still named.
        if (!widget)
            continue;
        // With sampleFreq at 44100 this gives "sample rate: 44100 Hz"; with no samples held it
        // gives "sample rate: none", and value is not called.
        const QString name = QString::fromStdString(std::string(label.meaning) + ": " + (siii ? label.value() : std::string("none")));
        // Told to a screen reader only when it changed.
        if (widget->qwidget()->accessibleName() != name)
            widget->qwidget()->setAccessibleName(name);
    }
}

} // namespace

void installAccessibleNames()
{
    for (const auto& control : kControls) {
        if (WSCbase* widget = findWidget(control.className, control.instanceName)) {
            // A tooltip used as the description is copied here once, so it must be set before this
            // runs; a later change to it is not followed.
            widget->qwidget()->setAccessibleName(QString::fromUtf8(control.name));
            widget->qwidget()->setAccessibleDescription(control.description ? QString::fromUtf8(control.description)
                                                                            : widget->qwidget()->toolTip());
        }
    }
    for (const auto& label : kValueLabels)
        if (WSCbase* widget = findWidget(WSCvlabel::kClassName, label.instanceName))
            widget->qwidget()->setAccessibleDescription(QString::fromStdString(std::string("The recording's ") + label.meaning));
    // The views' areas and the main window must exist by now: unlike the controls above, they are
    // used without a test for null.
    for (const View& view : kViews) {
        (*view.area)->qwidget()->setAccessibleName(QString::fromUtf8(view.description));
        (*view.area)->qwidget()->setAccessibleDescription(
            QStringLiteral("Hold the mouse still over it to read it off; Ctrl+C copies its picture"));
    }
    newwin000->qwidget()->setAccessibleName(QStringLiteral("Qelm"));
    nameValueLabels();
    // What is held changes by the session; the position by the slider's and the buttons' procedures.
    session::listen("accessibility", nameValueLabels);
    session::listenToViews("accessibility", nameValueLabels);
}
