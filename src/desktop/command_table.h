// Every command of the window, once: its name, its key and what it does. The keys, the right-click
// menu, the keys sheet (F1) and `qelm --help` are all made from this table.
#pragma once

#include <QKeyCombination>

#include <initializer_list>
#include <span>
#include <string>

class QAction;
class QMenu;
class QWidget;
struct View;

// The menu bar's menus, in their order.
enum class Menu { File, Sound, Go, View, Help };

struct Command {
    const char* name;     // as the menus and the keys sheet show it
    QKeyCombination key;
    // pointed: the view under the mouse when the key was pressed or the menu opened, or null.
    void (*run)(const View* pointed);
    bool inMenu;          // keys that only move or stop stay out of the right-click menu
    Menu menu;            // where the menu bar has it
    // Whether it can be carried out now (null: always); menus grey it when not.
    bool (*possible)(const View* pointed);
};

std::span<const Command> commandTable();

// Each command's key as the keyboard names it ("Ctrl+Shift+S").
std::string keyText(const Command& command);

// The keys of the commands of those names, as "Ctrl+O" or "Left, Right".
std::string keysOf(std::initializer_list<const char*> commandNames);

// The menus' entry for a command: its name, its key beside it, greyed when it cannot be carried
// out now; choosing it runs the command for the view pointed at.
QAction* addCommandEntry(QMenu& menu, const Command& command, const View* pointed);

// Makes every command's key work anywhere in the window.
void installKeys(QWidget* window);
