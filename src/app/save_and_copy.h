// Taking what the window shows elsewhere: Ctrl+S writes the snapshot of this moment into a folder
// the user chooses (the files `snapshot DIR` writes, all or nothing); Ctrl+C copies the window's
// picture, or the picture of the view under the mouse, to the clipboard; Ctrl+Shift+C over a map
// copies its values as tab-separated text.
#pragma once

class WSCvdrawingArea;

void saveSnapshotFromWindow();
void copyPicture();
void copyMapValues();

// The drawing area under the mouse pointer, or null.
WSCvdrawingArea* viewUnderMouse();
