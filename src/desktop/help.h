// The window explains itself: a right-click menu of every command with its key, the keys sheet (F1)
// with every key and mouse gesture, and a tooltip on every control naming what it does and its key.
#pragma once

#include <memory>
#include <string>

class QMenu;
struct View;

// The right-click menu: every command that acts (not the steps) with its key. pointed: the view
// under the mouse when the menu opened, which the copy commands take.
std::unique_ptr<QMenu> makeContextMenu(const View* pointed);

// The sound server's outputs and inputs, each a submenu that lists them when it opens.
void addSoundDeviceMenus(QMenu& menu);

// Where the manual page is.
void showManualPlace();

// About: the version, the licence, where the manual is, and the libraries with their versions.
std::string aboutText();
void showAbout();

// Every key and mouse gesture, one per line: "KEY  what it does".
std::string keysSheetText();

// Shows the keys sheet beside the window (one sheet, brought to the front when shown again).
void showKeysSheet();

// Puts a tooltip on every control of the built window.
void installTooltips();

// The sound devices chosen in an earlier run, where they are still there.
void installDeviceChoices();
