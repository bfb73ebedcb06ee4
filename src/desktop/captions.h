// What the screen says about what is held, beside the window as built and never in its texts: the
// left column's values again with their names and units (and, for an imported file, the file as it
// is beside what is analysed), and the status line (notes until the next action, the hint on an
// empty window, the excerpt's place in an imported file).
#pragma once

class QWidget;

// Makes the captions and the status line's parts; they follow every change at once.
void installCaptions();

// The captions' box, which the screen's layout places.
QWidget* captions();
