// The window on the screen: the window as built keeps its size and place at the top left, every
// widget where it was built; right of it a column holds the menu bar, the overview strip and the
// captions; the maps' scales stand right of and under them; the status line runs along the foot.
// The View menu shows or hides the strip and the scales, and the choice is kept between runs.
#pragma once

// Lays the window out; call once everything it places is made.
void installScreenLayout();

namespace screen {

bool overviewShown();
bool scalesShown();
void showOverview(bool shown);
void showScales(bool shown);

} // namespace screen
