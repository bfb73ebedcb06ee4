/*
 * Carries out the window's save and copy commands. Each save asks for a place through a dialog set
 * beside the window, does nothing if that is not confirmed, and hands the outcome to tell. The
 * copies put a picture or a map's numbers on the clipboard and say so in a note, as do commands
 * that find nothing to take.
 */
#include "desktop/save_and_copy.h"

#include "analysis/analysis_core.h"
#include "commands/notes.h"
#include "commands/snapshot.h"
#include "desktop/telling.h"
#include "session/session.h"
#include "procs/dialogs.h"
#include "state/analysis_state.h"
#include "toolkit/ws.h"
#include "window/newwin000.h"
#include "window/views.h"

#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QImage>
#include <QPixmap>
#include <QWidget>

#include <cstdio>
#include <ctime>

namespace {

// "recording-HHMMSS.wav": the time of the recording held ("recording HH:MM:SS"), or of now.
std::string proposedRecordingName()
{
    const std::string label = newvlab_000->getProperty(WSNlabelString).getString();
    int h = 0, m = 0, sec = 0;
    char name[40];
    // All three numbers must be read for the label's time to be used: "recording 09:05:30"
    // proposes recording-090530.wav. Any other label, such as a file's name, falls back to the
    // present time.
    if (std::sscanf(label.c_str(), "recording %2d:%2d:%2d", &h, &m, &sec) == 3) {
        std::snprintf(name, sizeof name, "recording-%02d%02d%02d.wav", h, m, sec);
    } else {
        const std::time_t now = std::time(nullptr);
        std::strftime(name, sizeof name, "recording-%H%M%S.wav", std::localtime(&now));
    }
    return name;
}

} // namespace

const View* viewUnderMouse()
{
    for (const View& view : kViews) {
        // A view whose area is not made yet is passed over, as is a hidden one, whose rectangle
        // could still contain the pointer.
        QWidget* widget = *view.area ? (*view.area)->qwidget() : nullptr;
        if (widget && widget->isVisible() && widget->rect().contains(widget->mapFromGlobal(QCursor::pos())))
            return &view;
    }
    return nullptr;
}

void saveSnapshotFromWindow()
{
    WSCfolderSelect* chooser = WSGIappFolderSelect();
    chooser->setPropertyV(WSNtitleString, ("Save a snapshot: " + std::to_string(std::size(kSnapshotFiles)) + " files into a folder").c_str());
    placeBesideWindow(chooser);
    if (chooser->popup() != 1)
        return;
    const std::string folder = chooser->getFolderName();
    // The question comes before anything is written, and any answer but 1 leaves the folder as it
    // was.
    if (holdsSnapshot(folder)) {
        WSCquestionDialog* question = WSGIappQuestionDialog();
        placeBesideWindow(question);
        question->setPropertyV(WSNlabelString, (folder + " already holds a snapshot. Replace it?").c_str());
        if (question->popup() != 1)
            return;
    }
    tell(takeSnapshot(folder));
}

void saveRecordingFromWindow()
{
    if (!siii) {
        newwin000->showNote("Nothing to save: open a file (Ctrl+O) or record one (Ctrl+R)");
        return;
    }
    WSCsaveFileSelect* chooser = WSGIappSaveFileSelect();
    chooser->setPropertyV(WSNtitleString, "save recording");
    chooser->setPropertyV(WSNfileName, proposedRecordingName().c_str());
    placeBesideWindow(chooser);
    if (chooser->popup() != 1)
        return;
    tell(session::save(chooser->getFileName()));
}

void saveKeptLiveFromWindow()
{
    if (!session::keptSound()) {
        newwin000->showNote("Nothing kept: Ctrl+L goes live, and a freeze keeps its last two minutes");
        return;
    }
    WSCsaveFileSelect* chooser = WSGIappSaveFileSelect();
    chooser->setPropertyV(WSNtitleString, "save the kept live sound");
    // The prefix gives a name such as kept-recording-090530.wav, apart from the one proposed for
    // the recording itself.
    chooser->setPropertyV(WSNfileName, ("kept-" + proposedRecordingName()).c_str());
    placeBesideWindow(chooser);
    if (chooser->popup() != 1)
        return;
    tell(session::saveKept(chooser->getFileName()));
}

void copyPicture(const View* view)
{
    if (!view) {
        {
            // The inner block ends this object's life right after the grab, so that the note below
            // is shown once it is gone.
            const WSCnotesHidden notesHidden;
            QApplication::clipboard()->setImage(newwin000->qwidget()->grab().toImage());
        }
        newwin000->showNote("Copied the window's picture");
        return;
    }
    // The view's picture as its snapshot file holds it; none when it was never made.
    if (const WSDmwindowDev* device = *view->device) {
        // The QImage only wraps the device's pixels, so copy() gives the clipboard memory of its
        // own that outlives the next drawing. The row length is passed because the rows are
        // packed: at a width of 101 a row is 303 bytes, where QImage would otherwise assume 304.
        QApplication::clipboard()->setImage(
            QImage(device->pixels(), device->width(), device->height(), device->width() * 3, QImage::Format_RGB888).copy());
        newwin000->showNote(std::string("Copied the ") + view->shortName + "'s picture");
    }
}

void copyMapValues(const View* view)
{
    settleMaps();
    // Two cases are kept apart below: a view that has no map at all, and a map view whose values
    // are not there yet. Each gets its own note.
    const double* map = view && view->map ? *view->map : nullptr;
    if (!view || !view->map) {
        newwin000->showNote("No values copied: hold the mouse over the power or the phase map");
        return;
    }
    if (!seliii || !map) {
        newwin000->showNote("No values copied: " + whyNoSegment());
        return;
    }
    QApplication::clipboard()->setText(QString::fromStdString(mapValuesText(map, '\t', true)));
    // The note gives bins by frames: with selFreqSize 256 and selsize 4256 it says 128 lines of
    // 4000.
    newwin000->showNote(std::string("Copied the ") + view->shortName + "'s values: " + std::to_string(selFreqSize / 2) +
                        " lines of " + std::to_string(selsize - selFreqSize));
}
