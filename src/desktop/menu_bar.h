// The menu bar: every command of the table under File, Sound, Go, View and Help, with its key,
// greyed when it cannot be carried out now; the sound devices. The View menu (named "viewMenu")
// leaves its end to the screen's layout, for what the screen shows.
#pragma once

class QMenuBar;
class QWidget;

// Makes the menu bar on the window; the screen's layout places it.
QMenuBar* installMenuBar(QWidget* window);
