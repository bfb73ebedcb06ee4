/*
 * Keeps one label on the board in step with the pointer. An event filter on each view's drawing
 * area asks readoutAt for the pixel under the pointer and writes the answer into the label, which
 * returns to its idle sentence when the pointer leaves.
 */
#include "desktop/readout_panel.h"

#include "desktop/readout.h"
#include "toolkit/ws.h"
#include "window/views.h"

#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>

#include <string>

namespace {

constexpr const char* kIdle = "Move the pointer over a view to read it off here.";

QPointer<QLabel>& panel()
{
    // The QPointer turns null when the board deletes the label, which the filter checks before
    // writing.
    static QPointer<QLabel> made;
    return made;
}

class FollowPointer : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!panel())
            return false;
        if (event->type() == QEvent::MouseMove) {
            const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
            const std::string name = watched->objectName().toStdString();
            std::string text = readoutAt(name.c_str(), at.x(), at.y());
            // Where nothing can be read, as in the margins or before a load, the view's
            // description stands instead.
            if (const View* view = viewNamed(name.c_str()); view && text.empty())
                text = view->description;
            panel()->setText(QString::fromStdString(text));
        } else if (event->type() == QEvent::Leave) {
            panel()->setText(QString::fromUtf8(kIdle));
        }
        // False lets the event go on to the view.
        return false;
    }
};

} // namespace

void installReadoutPanel(QWidget* board)
{
    auto* label = new QLabel(QString::fromUtf8(kIdle), board);
    label->setObjectName(QStringLiteral("readoutPanel"));
    label->setAccessibleName(QStringLiteral("Readout under the pointer"));
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    panel() = label;
    // The label owns the filter, so both go together.
    auto* follow = new FollowPointer(label);
    for (const View& view : kViews) {
        QWidget* area = (*view.area)->qwidget();
        // Without tracking, Qt sends moves only while a button is held.
        area->setMouseTracking(true);
        area->installEventFilter(follow);
    }
    label->show();
}

QWidget* readoutPanel() { return panel(); }
