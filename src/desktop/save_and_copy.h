// Taking what the window shows elsewhere: Ctrl+S writes the snapshot of this moment into a folder
// the user chooses (the files `snapshot DIR` writes, all or nothing); Ctrl+Shift+S saves the
// recording held through a dialog; Ctrl+C copies the window's picture, or the picture of the view
// under the mouse, to the clipboard; Ctrl+Shift+C over a map copies its values as tab-separated text.
// Failures are told in the message dialog beside the window.
#pragma once

struct View;

void saveSnapshotFromWindow();
void saveRecordingFromWindow();
// Ctrl+K: the two minutes kept from live mode, as one WAV file.
void saveKeptLiveFromWindow();
// Copy what is under the pointed view (the view under the mouse when asked; null for none).
void copyPicture(const View* pointed);
void copyMapValues(const View* pointed);

// The view under the mouse pointer, or null.
const View* viewUnderMouse();
