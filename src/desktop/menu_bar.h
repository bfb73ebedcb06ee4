// The menu bar: every command of the table under File, Sound, Go, View and Help, with its key,
// greyed when it cannot be carried out now; the sound devices; what the screen shows.
#pragma once

class QMenu;
class QMenuBar;
class QWidget;

// Makes the menu bar on the window. addShownParts adds the View menu's entries that show or hide
// a part of the screen, at its end.
QMenuBar* installMenuBar(QWidget* window, void (*addShownParts)(QMenu& view));
