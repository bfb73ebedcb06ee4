// Where dialogs go: 20 pixels right of and below the main window, for the event procedures and
// the commands alike.
#pragma once

#include <string>

class WSCbase;

struct DialogPlace {
    std::string x, y; // as the dialogs' WSNx and WSNy take them
};

// Beside the main window; without one, at the fallback widget's own position.
DialogPlace dialogPlaceBeside(WSCbase* fallback);

void placeDialog(WSCbase* dialog, const DialogPlace& place);

// Shows text in the application's message dialog at place.
void showMessageAt(const DialogPlace& place, const std::string& text);

// Places the dialog beside the main window (without one, it stays where it is).
void placeBesideWindow(WSCbase* dialog);

// Shows text in the message dialog, placed beside the main window.
void showMessageBesideWindow(const std::string& text);
