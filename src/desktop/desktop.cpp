/*
 * One event filter watches the main window, the drawing area of each view and the file-name label,
 * and handles an event by its type and by which widget received it. A handler that returns true
 * ends the event there; false hands it on to the widget. Installing needs the window and its views
 * to be built already. The strip and the menu bar are made before the screen layout, which places
 * them.
 */
#include "desktop/desktop.h"

#include "commands/levels.h"
#include "desktop/accessibility.h"
#include "desktop/command_table.h"
#include "desktop/help.h"
#include "desktop/importing.h"
#include "desktop/overview.h"
#include "desktop/readout.h"
#include "commands/endings.h"
#include "desktop/menu_bar.h"
#include "desktop/screen_layout.h"
#include "desktop/telling.h"
#include "desktop/save_and_copy.h"
#include "session/session.h"
#include "state/analysis_state.h"
#include "toolkit/ws.h"
#include "window/newwin000.h"
#include "window/views.h"

#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QMenu>
#include <QDropEvent>
#include <QFile>
#include <QHelpEvent>
#include <QMimeData>
#include <QToolTip>
#include <QUrl>
#include <QWidget>

namespace {

// Drops on the window, readouts on the drawing areas.
class DesktopFilter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            // Qt's drag-enter and drag-move events both derive from QDropEvent, so one cast serves
            // the two cases.
            auto* drag = static_cast<QDropEvent*>(event);
            // The file is checked first because takeAsCopy accepts the event as a side effect; a
            // drag without exactly one local file must stay unaccepted.
            if (droppedFile(drag->mimeData()).isEmpty() || !takeAsCopy(drag))
                return false;
            return true;
        }
        case QEvent::Drop: {
            auto* drop = static_cast<QDropEvent*>(event);
            const QString path = droppedFile(drop->mimeData());
            if (path.isEmpty() || !takeAsCopy(drop))
                return false;
            // No start is passed, so a file that "select WAVE" takes is opened by it and any other
            // is imported.
            openOrImportFromWindow(QFile::encodeName(path).toStdString());
            return true;
        }
        case QEvent::Close:
            // The filter also sits on child widgets, so the window is compared first and the
            // question is put only when the window itself closes.
            if (watched == newwin000->qwidget() && !session::mayDrop()) {
                // Ignoring the event keeps the window open, and returning true keeps the window's
                // own close handler from running and accepting it after all.
                event->ignore();
                return true;
            }
            return false;
        case QEvent::ToolTip: {
            auto* help = static_cast<QHelpEvent*>(event);
            if (watched == newvlab_000->qwidget())
                return showFileTooltip(help);
            const std::string name = watched->objectName().toStdString();
            // The position is relative to the watched widget, whose object name is also the view's
            // name.
            std::string text = readoutAt(name.c_str(), help->pos().x(), help->pos().y());
            // Where there is nothing to read off, the view says why (its note), or what it shows.
            if (const View* view = viewNamed(name.c_str()); text.empty() && view) {
                const std::string& note = (*view->area)->screenMarks().note;
                text = !note.empty() ? note : std::string(view->description) + "; hold the mouse still over it to read it off";
            }
            if (text.empty())
                QToolTip::hideText();
            else
                QToolTip::showText(help->globalPos(), QString::fromStdString(text), static_cast<QWidget*>(watched));
            return true;
        }
        case QEvent::ContextMenu:
            // A child's right-click is not handled here; Qt passes it up to the parent when the
            // child ignores it, so the menu is made in one place.
            if (watched != newwin000->qwidget())
                return false;
            // The view is looked up before the menu covers it. exec returns when the menu closes,
            // and the temporary that owns the menu lives until then.
            makeContextMenu(viewUnderMouse())->exec(static_cast<QContextMenuEvent*>(event)->globalPos());
            return true;
        default:
            return false;
        }
    }

private:
    // The file-name label: the whole name, and the recording's levels.
    static bool showFileTooltip(QHelpEvent* help)
    {
        if (!siii)
            return false;
        const RecordingLevels levels = recordingLevels();
        // excerptTooltip adds its lines for an imported file and is empty for other sources.
        const std::string text = std::string(newvlab_000->getProperty(WSNlabelString).getString()) + "\npeak " +
                                 dbText(levels.peakDbfs) + " dBFS, RMS " + dbText(levels.rmsDbfs) + " dBFS" + excerptTooltip();
        QToolTip::showText(help->globalPos(), QString::fromStdString(text), newvlab_000->qwidget());
        return true;
    }

    // A dropped file is only read: the drop is taken as a copy (or a link), never as a move, which
    // would let the drag's source delete the user's file. False when the source offers neither.
    static bool takeAsCopy(QDropEvent* drop)
    {
        // Copy is preferred to link: a source offering move and link gets link, and one offering
        // only move is refused with the event left unaccepted.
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
        // Two files dropped together are refused rather than one of them being picked.
        if (!data || !data->hasUrls() || data->urls().size() != 1 || !data->urls().first().isLocalFile())
            return {};
        return data->urls().first().toLocalFile();
    }
};

} // namespace

void installDesktopIntegration()
{
    QWidget* window = newwin000->qwidget();
    // The window is the filter's parent, so the filter lives as long as the window does.
    auto* filter = new DesktopFilter(window);
    window->setAcceptDrops(true);
    window->installEventFilter(filter);
    for (const View& view : kViews)
        (*view.area)->qwidget()->installEventFilter(filter);
    newvlab_000->qwidget()->installEventFilter(filter);

    // The keyboard follows the layout: the file, the position, the two sizes, then the steps.
    QWidget* const tabOrder[] = {newvbtn_000->qwidget(), newvsli_000->qwidget(), newcomb_000->qwidget(),
                                 newcomb_001->qwidget(), newvbtn_001->qwidget(), newvbtn_002->qwidget()};
    // Each call links one pair, so the pairs must run in sequence to form a single chain.
    for (std::size_t i = 1; i < std::size(tabOrder); ++i)
        QWidget::setTabOrder(tabOrder[i - 1], tabOrder[i]);

    WSGFquitWhenDestroyed(window);
    setEndingTeller(tell);
    installKeys(window);
    installImporting();
    installTooltips();
    installAccessibleNames();
    installDeviceChoices();
    installOverview();
    installScreenLayout(installMenuBar(window));
}
