// The readout beside the maps' colour bars: what the pixel under the pointer reads, as the pointer
// moves over a view, so that nothing has to cover the views to say it.
#pragma once

class QWidget;

// Makes the panel on the board and follows the pointer over every view.
void installReadoutPanel(QWidget* board);

// The panel, which the screen's layout places.
QWidget* readoutPanel();
