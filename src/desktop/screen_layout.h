// The window on the screen: the menu bar across the top, the overview strip under it across the
// width, then the window as built (every widget at its built size and place, on its board) with a
// side column right of it (captions, the maps' colour bars, the readout); the status line along the
// foot. A splitter between the strip and the views makes the strip taller; the views scroll where
// the window is too short. The View menu shows or hides the strip and the scales; the choices and
// the strip's height are kept between runs.
#pragma once

class QMenuBar;

// Lays the window out, the menu bar across its top; call once everything it places is made.
void installScreenLayout(QMenuBar* bar);

namespace screen {

bool overviewShown();
bool scalesShown();
void showOverview(bool shown);
void showScales(bool shown);

} // namespace screen
