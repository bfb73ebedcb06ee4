/*
 * Works out a dialog's position from the main window's and sets it before the dialog pops up, with
 * coordinates kept as text between reading and writing.
 */
#include "procs/dialogs.h"

#include "procs/proc_common.h"
#include "toolkit/ws.h"

namespace {

WSCbase* mainWindow() { return findWidget(WSCmainWindow::kClassName, "newwin000"); }

DialogPlace besideWindow(WSCbase* window)
{
    // A coordinate that does not parse counts as 0. A window at 100, 50 gives 120, 70.
    return {decimalText(parseDecimal(window->getProperty(WSNx).getString(), 0) + 20),
            decimalText(parseDecimal(window->getProperty(WSNy).getString(), 0) + 20)};
}

} // namespace

DialogPlace dialogPlaceBeside(WSCbase* fallback)
{
    if (WSCbase* window = mainWindow())
        return besideWindow(window);
    // The fallback's coordinates are passed on unparsed and without the 20 pixels.
    return {fallback->getProperty(WSNx).getString(), fallback->getProperty(WSNy).getString()};
}

void placeDialog(WSCbase* dialog, const DialogPlace& place)
{
    dialog->setPropertyV(WSNx, place.x.c_str());
    dialog->setPropertyV(WSNy, place.y.c_str());
}

void showMessageAt(const DialogPlace& place, const std::string& text)
{
    WSCmessageDialog* dialog = WSGIappMessageDialog();
    placeDialog(dialog, place);
    // Text and position are both set before the popup, so the dialog opens with them.
    dialog->setPropertyV(WSNlabelString, text.c_str());
    dialog->popup();
}

void placeBesideWindow(WSCbase* dialog)
{
    if (WSCbase* window = mainWindow())
        placeDialog(dialog, besideWindow(window));
}

void showMessageBesideWindow(const std::string& text)
{
    WSCmessageDialog* dialog = WSGIappMessageDialog();
    placeBesideWindow(dialog);
    dialog->setPropertyV(WSNlabelString, text.c_str());
    dialog->popup();
}
