// What the desktop adds to the window without changing it: a file dropped on the window loads as if
// chosen in the file dialog; Ctrl+O, Left, Right and Ctrl+Q; readouts under the mouse as tooltips.
#pragma once

#include <string>

class WSCbase;

// Loads the file as if the user had pressed "select WAVE" and accepted it in the dialog.
void openAsIfChosen(const std::string& path);

// The readout at pixel (x, y) of a drawing area, or "" where there is none (before a load,
// outside the plot frame).
std::string readoutAt(const char* areaInstanceName, int x, int y);

// Places a dialog as the refusal messages are placed: 20 pixels right of and below the window.
void placeBesideWindow(WSCbase* dialog);

// Shows a message in the message dialog, placed beside the window.
void showMessageBesideWindow(const std::string& text);

// Installs the drop target, the keys and the readouts on the built main window.
void installDesktopIntegration();
