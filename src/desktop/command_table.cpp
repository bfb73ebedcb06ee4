/*
 * Holds the one table of commands from which the menus, the shortcuts and the texts that name keys
 * are made. Each entry joins a name and a key to a function to run and, where needed, a test of
 * whether it is possible now. Menu entries apply that test when they are made; installKeys
 * connects the keys straight to the functions. Most functions hand over to the session, which
 * holds the state they ask about, and pass its answer to tell.
 */
#include "desktop/command_table.h"

#include "commands/listen.h"
#include "commands/live.h"
#include "commands/record.h"
#include "desktop/help.h"
#include "desktop/importing.h"
#include "desktop/overview.h"
#include "desktop/save_and_copy.h"
#include "desktop/telling.h"
#include "session/session.h"
#include "toolkit/ws.h"
#include "window/newwin000.h"
#include "window/views.h"

#include <QApplication>
#include <QKeySequence>
#include <QMenu>
#include <QShortcut>
#include <QSlider>
#include <QWidget>

#include <algorithm>
#include <cstdlib>
#include <string_view>

namespace {

// Runs the button's own activate procedure, so a key does just what a click on it does.
void press(WSCbase* button) { button->execProcedure(WSEV_ACTIVATE); }

// Ctrl+Q closes the window as its title bar does: closing asks, once, before an unsaved recording
// is dropped (quitting the application would close the window too, and ask again).
void quitFromKey(const View*) { newwin000->qwidget()->close(); }

void liveFromKey(const View*)
{
    // One key both starts and freezes, so the state is asked at each press.
    if (isLive())
        session::freeze();
    else
        tell(session::startLive());
}

// While live, the sound on the screen is frozen before it plays or is recorded over.
bool liveSaysFreezeFirst()
{
    // Returns true when the caller must stop; the note tells the user why nothing happened.
    if (isLive())
        newwin000->showNote("Live: Space or Escape freezes it first");
    return isLive();
}

void recordFromKey(const View*)
{
    if (!liveSaysFreezeFirst())
        tell(session::record());
}

// Space and Shift+Space play, or stop what plays.
void playOrStop(PlayWhat what)
{
    // Playing an imported file on, Space takes the half second just heard.
    if (what == PlayWhat::Segment && session::heardInFile()) {
        // This comes before the test for playing below, which would otherwise stop the sound and
        // not take the half second heard.
        tell(session::takeHeard());
        return;
    }
    // Must come before liveSaysFreezeFirst, which would refuse the very key its note names.
    // Shift+Space passes this by and gets the note.
    if (what == PlayWhat::Segment && isLive()) {
        session::freeze();
        return;
    }
    if (liveSaysFreezeFirst())
        return;
    // Any sound that plays is stopped, whichever of the two keys started it: Shift+Space also ends
    // a playing segment.
    if (session::playing())
        session::stop();
    else
        tell(session::play(what));
}

// Left and Right step the position; when the slider has the focus, they move it as its own keys do.
void step(WSCbase* button, QAbstractSlider::SliderAction sliderAction)
{
    // The cast relies on newvsli_000 being built on a QSlider.
    auto* slider = static_cast<QSlider*>(newvsli_000->qwidget());
    // The window's shortcut takes the arrow key before the slider sees it, so the slider's action
    // is set off by hand here.
    if (QApplication::focusWidget() == slider)
        slider->triggerAction(sliderAction);
    else
        press(button);
}

// The tests below share one signature so that the table can hold them. Those that do not look at
// the view under the mouse ignore the argument, and are passed null by one another.
bool held(const View*) { return session::held().source != Source::None; }
bool heldAndStill(const View*) { return held(nullptr) && !isLive(); }
bool notLive(const View*) { return !isLive(); }
// Live counts as playable even with nothing held, because Space then freezes.
bool playable(const View*) { return held(nullptr) || isLive(); }
bool keptHeld(const View*) { return session::keptSound() != nullptr; }
bool mapPointed(const View* pointed)
{
    // False when the mouse is over no view, or over one that shows a waveform.
    return held(nullptr) && pointed && (pointed->shows == ViewShows::PowerMap || pointed->shows == ViewShows::PhaseMap);
}
bool importedHeld(const View*) { return session::held().source == Source::ImportedFile && !isLive(); }
// Sound kept from live can be paged through and searched by time as an imported file can.
bool pageable(const View*) { return importedHeld(nullptr) || keptHeld(nullptr); }
// Both are needed: a strip may be on the screen with no span yet, or have a span while hidden.
bool overviewShown(const View*) { return overview::span().count > 0 && overview::strip()->isVisible(); }
bool soundGoing(const View*) { return session::playing() || isRecording() || isLive(); }

// Space plays whatever has the focus, as in audio editors; Enter and Return press a button (the
// buttons' own keys).
const Command kCommands[] = {
    {"Open a WAV file", Qt::CTRL | Qt::Key_O, [](const View*) { press(newvbtn_000); }, true, Menu::File, nullptr},
    {"Import any sound file (half a second at a time)", Qt::CTRL | Qt::Key_I, [](const View*) { importFromKey(); }, true, Menu::File, nullptr},
    {"Play the segment (while live: freeze)", QKeyCombination(Qt::Key_Space), [](const View*) { playOrStop(PlayWhat::Segment); }, true,
     Menu::Sound, playable},
    {"Play the whole recording", Qt::SHIFT | Qt::Key_Space, [](const View*) { playOrStop(PlayWhat::Whole); }, true, Menu::Sound, heldAndStill},
    {"Record half a second", Qt::CTRL | Qt::Key_R, recordFromKey, true, Menu::Sound, notLive},
    {"Live: the maps follow the microphone (again: freeze)", Qt::CTRL | Qt::Key_L, liveFromKey, true, Menu::Sound, nullptr},
    {"Save a snapshot", Qt::CTRL | Qt::Key_S, [](const View*) { saveSnapshotFromWindow(); }, true, Menu::File, heldAndStill},
    {"Save the recording", Qt::CTRL | Qt::SHIFT | Qt::Key_S, [](const View*) { saveRecordingFromWindow(); }, true, Menu::File, heldAndStill},
    {"Save the two minutes kept from live", Qt::CTRL | Qt::Key_K, [](const View*) { saveKeptLiveFromWindow(); }, true, Menu::File, keptHeld},
    {"Copy the picture (of the view under the mouse, or of the window)", Qt::CTRL | Qt::Key_C, copyPicture, true, Menu::File, nullptr},
    {"Copy the values of the map under the mouse", Qt::CTRL | Qt::SHIFT | Qt::Key_C, copyMapValues, true, Menu::File, mapPointed},
    {"Play the imported file on from here (Space: take the half second just heard)", Qt::CTRL | Qt::Key_P,
     [](const View*) { if (!liveSaysFreezeFirst()) tell(session::playOn()); }, true, Menu::Sound, importedHeld},
    {"Overview: zoom in", Qt::CTRL | Qt::Key_Equal, [](const View*) { overview::zoom(0.5); }, true, Menu::View, overviewShown},
    {"Overview: zoom out", Qt::CTRL | Qt::Key_Minus, [](const View*) { overview::zoom(2); }, true, Menu::View, overviewShown},
    {"Overview: the whole file", Qt::CTRL | Qt::Key_0, [](const View*) { overview::showWhole(); }, true, Menu::View, overviewShown},
    {"Overview: go to the held half second", Qt::CTRL | Qt::Key_G, [](const View*) { overview::showBand(); }, true, Menu::Go, overviewShown},
    {"Keys and gestures", QKeyCombination(Qt::Key_F1), [](const View*) { showKeysSheet(); }, true, Menu::Help, nullptr},
    {"About Qelm: its version, licence and libraries", Qt::SHIFT | Qt::Key_F1, [](const View*) { showAbout(); }, true, Menu::Help, nullptr},
    {"Quit", Qt::CTRL | Qt::Key_Q, quitFromKey, true, Menu::File, nullptr},
    {"Stop the sound, cancel a recording, or freeze the live view", QKeyCombination(Qt::Key_Escape), [](const View*) { session::stop(); },
     false, Menu::Sound, soundGoing},
    {"Step back one sample", QKeyCombination(Qt::Key_Left),
     [](const View*) { step(newvbtn_001, QAbstractSlider::SliderSingleStepSub); }, false, Menu::Go, heldAndStill},
    {"Step forward one sample", QKeyCombination(Qt::Key_Right),
     [](const View*) { step(newvbtn_002, QAbstractSlider::SliderSingleStepAdd); }, false, Menu::Go, heldAndStill},
    {"Imported file: the next half second", Qt::CTRL | Qt::Key_PageDown, [](const View*) { pageFromKey(Page::Next); }, false, Menu::Go, pageable},
    {"Imported file: the half second before", Qt::CTRL | Qt::Key_PageUp, [](const View*) { pageFromKey(Page::Prev); }, false, Menu::Go, pageable},
    {"Imported file: its start", Qt::CTRL | Qt::Key_Home, [](const View*) { pageFromKey(Page::First); }, false, Menu::Go, pageable},
    {"Imported file: the half second that ends it", Qt::CTRL | Qt::Key_End, [](const View*) { pageFromKey(Page::Last); }, false, Menu::Go,
     pageable},
    {"Go to a time (1:10.250, 1:02:03 or 70.25 seconds)", Qt::CTRL | Qt::Key_J, [](const View*) { goToTimeFromKey(); }, false, Menu::Go,
     pageable},
    {"Overview: earlier", Qt::CTRL | Qt::Key_Left, [](const View*) { overview::pan(-0.5); }, false, Menu::Go, overviewShown},
    {"Overview: later", Qt::CTRL | Qt::Key_Right, [](const View*) { overview::pan(0.5); }, false, Menu::Go, overviewShown},
};

} // namespace

// The span points into a constant table that lasts as long as the program, so callers may keep
// references to its entries.
std::span<const Command> commandTable() { return kCommands; }

std::string keyText(const Command& command)
{
    // PortableText gives the same spelling on every platform and in every language, such as
    // "Ctrl+Shift+S".
    return QKeySequence(command.key).toString(QKeySequence::PortableText).toStdString();
}

// Lets other texts name keys without repeating them: "Quit" and "Keys and gestures" give "Ctrl+Q,
// F1". The names must match the table's letter for letter, so renaming a command means changing
// its callers too.
std::string keysOf(std::initializer_list<const char*> commandNames)
{
    std::string keys;
    for (const char* name : commandNames) {
        const auto found = std::find_if(std::begin(kCommands), std::end(kCommands),
                                        [name](const Command& command) { return std::string_view(command.name) == name; });
        if (found == std::end(kCommands))
            std::abort(); // a name no command has: a mistake in the program itself
        keys += (keys.empty() ? "" : ", ") + keyText(*found);
    }
    return keys;
}

QAction* addCommandEntry(QMenu& menu, const Command& command, const View* pointed)
{
    QAction* action = menu.addAction(QString::fromUtf8(command.name));
    // Shown beside the entry; the window's own shortcuts do the work.
    action->setShortcut(QKeySequence(command.key));
    // Limits the entry's own shortcut to its widget. With the default window context the same key
    // would be claimed twice in one window, and Qt, finding it ambiguous, would activate neither.
    action->setShortcutContext(Qt::WidgetShortcut);
    // Asked once, when the entry is made; an entry that stays in a menu does not follow later
    // changes by itself. A command without a test is always enabled.
    action->setEnabled(!command.possible || command.possible(pointed));
    // The command is held by reference, so it must outlive the action, as the table's entries do.
    // The view is the one given when the entry was made: by the time an entry is chosen, the mouse
    // is over the menu.
    QObject::connect(action, &QAction::triggered, [&command, pointed] { command.run(pointed); });
    return action;
}

void installKeys(QWidget* window)
{
    // A key does not ask possible first, so each function must itself cope with a state in which
    // its entry would be grey, as recordFromKey does while live. The view is looked up at the
    // moment the key is pressed.
    for (const Command& command : kCommands)
        QObject::connect(new QShortcut(QKeySequence(command.key), window), &QShortcut::activated,
                         [&command] { command.run(viewUnderMouse()); });
}
