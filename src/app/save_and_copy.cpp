/*
 * Serves the save and copy commands from what is on screen at that moment. The copy functions
 * first ask viewUnderMouse which drawing area the pointer is over, then pick that area's picture
 * or map; saving hands a chosen folder to writeSnapshot, after a question if the folder already
 * holds a snapshot.
 */
#include "app/save_and_copy.h"

#include "app/desktop.h"
#include "app/newwin000.h"
#include "app/snapshot.h"
#include "state/analysis_state.h"
#include "toolkit/ws.h"

#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QImage>
#include <QPixmap>
#include <QWidget>

namespace {

// The view's off-screen picture, as its snapshot file holds it; null when it was never made.
const WSDmwindowDev* deviceOf(WSCvdrawingArea* area)
{
    // The numbers of areas and devices do not run in parallel: newvdra_000 belongs to mdev3, not
    // to mdev.
    if (area == newvdra_001)
        return mdev;
    if (area == newvdra_002)
        return mdev2;
    if (area == newvdra_000)
        return mdev3;
    if (area == newvdra_003)
        return mdev4;
    return nullptr;
}

} // namespace

WSCvdrawingArea* viewUnderMouse()
{
    // rect() is in the widget's own coordinates, so the global pointer position is mapped into
    // them first.
    for (WSCvdrawingArea* area : {newvdra_001, newvdra_002, newvdra_000, newvdra_003}) {
        QWidget* widget = area ? area->qwidget() : nullptr;
        if (widget && widget->isVisible() && widget->rect().contains(widget->mapFromGlobal(QCursor::pos())))
            return area;
    }
    return nullptr;
}

void saveSnapshotFromWindow()
{
    WSCfolderSelect* chooser = WSGIappFolderSelect();
    chooser->setPropertyV(WSNtitleString, "save snapshot");
    placeBesideWindow(chooser);
    if (chooser->popup() != 1)
        return;
    const std::string folder = chooser->getFolderName();
    if (holdsSnapshot(folder)) {
        WSCquestionDialog* question = WSGIappQuestionDialog();
        placeBesideWindow(question);
        question->setPropertyV(WSNlabelString, (folder + " already holds a snapshot. Replace it?").c_str());
        if (question->popup() != 1)
            return;
    }
    if (const std::string problem = writeSnapshot(folder); !problem.empty())
        showMessageBesideWindow(problem);
}

void copyPicture()
{
    WSCvdrawingArea* area = viewUnderMouse();
    if (!area) {
        QApplication::clipboard()->setImage(newwin000->qwidget()->grab().toImage());
        return;
    }
    // The rows are packed, so their length is passed: 5 pixels take 15 bytes, where QImage would
    // assume 16. copy() gives the clipboard its own pixels, as the QImage only borrows the
    // device's.
    if (const WSDmwindowDev* device = deviceOf(area))
        QApplication::clipboard()->setImage(
            QImage(device->pixels(), device->width(), device->height(), device->width() * 3, QImage::Format_RGB888).copy());
}

void copyMapValues()
{
    WSCvdrawingArea* area = viewUnderMouse();
    // Over the other two views, or over none, map is null and the clipboard keeps its contents.
    const double* map = area == newvdra_000 ? resultPow : area == newvdra_003 ? resultPhs : nullptr;
    if (seliii && map)
        QApplication::clipboard()->setText(QString::fromStdString(mapValuesText(map, '\t', true)));
}
