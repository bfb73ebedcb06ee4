// What the desktop adds to the window without changing it: a file dropped on the window loads as if
// chosen in the file dialog, closing asks before an unsaved recording is dropped, the keys, the tab
// order, and readouts under the mouse as tooltips.
#pragma once

// Installs all of it on the built main window.
void installDesktopIntegration();
