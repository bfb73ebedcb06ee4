#include "desktop/command_table.h"

#include "commands/listen.h"
#include "commands/live.h"
#include "desktop/help.h"
#include "desktop/importing.h"
#include "desktop/overview.h"
#include "desktop/save_and_copy.h"
#include "desktop/telling.h"
#include "session/session.h"
#include "toolkit/ws.h"
#include "window/newwin000.h"

#include <QApplication>
#include <QKeySequence>
#include <QShortcut>
#include <QSlider>
#include <QWidget>

#include <algorithm>
#include <cstdlib>
#include <string_view>

namespace {

void press(WSCbase* button) { button->execProcedure(WSEV_ACTIVATE); }

// Ctrl+Q closes the window as its title bar does: closing asks, once, before an unsaved recording
// is dropped (quitting the application would close the window too, and ask again).
void quitFromKey(const View*) { newwin000->qwidget()->close(); }

void liveFromKey(const View*)
{
    if (isLive())
        session::freeze();
    else
        tell(session::startLive());
}

// While live, the sound on the screen is frozen before it plays or is recorded over.
bool liveSaysFreezeFirst()
{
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
        tell(session::takeHeard());
        return;
    }
    if (what == PlayWhat::Segment && isLive()) {
        session::freeze();
        return;
    }
    if (liveSaysFreezeFirst())
        return;
    if (session::playing())
        session::stop();
    else
        tell(session::play(what));
}

// Left and Right step the position; when the slider has the focus, they move it as its own keys do.
void step(WSCbase* button, QAbstractSlider::SliderAction sliderAction)
{
    auto* slider = static_cast<QSlider*>(newvsli_000->qwidget());
    if (QApplication::focusWidget() == slider)
        slider->triggerAction(sliderAction);
    else
        press(button);
}

// Space plays whatever has the focus, as in audio editors; Enter and Return press a button (the
// buttons' own keys).
const Command kCommands[] = {
    {"Open a WAV file", Qt::CTRL | Qt::Key_O, [](const View*) { press(newvbtn_000); }, true},
    {"Import any sound file (half a second at a time)", Qt::CTRL | Qt::Key_I, [](const View*) { importFromKey(); }, true},
    {"Play the segment (while live: freeze)", QKeyCombination(Qt::Key_Space), [](const View*) { playOrStop(PlayWhat::Segment); }, true},
    {"Play the whole recording", Qt::SHIFT | Qt::Key_Space, [](const View*) { playOrStop(PlayWhat::Whole); }, true},
    {"Record half a second", Qt::CTRL | Qt::Key_R, recordFromKey, true},
    {"Live: the maps follow the microphone (again: freeze)", Qt::CTRL | Qt::Key_L, liveFromKey, true},
    {"Save a snapshot", Qt::CTRL | Qt::Key_S, [](const View*) { saveSnapshotFromWindow(); }, true},
    {"Save the recording", Qt::CTRL | Qt::SHIFT | Qt::Key_S, [](const View*) { saveRecordingFromWindow(); }, true},
    {"Save the two minutes kept from live", Qt::CTRL | Qt::Key_K, [](const View*) { saveKeptLiveFromWindow(); }, true},
    {"Copy the picture (of the view under the mouse, or of the window)", Qt::CTRL | Qt::Key_C, copyPicture, true},
    {"Copy the values of the map under the mouse", Qt::CTRL | Qt::SHIFT | Qt::Key_C, copyMapValues, true},
    {"Play the imported file on from here (Space: take the half second just heard)", Qt::CTRL | Qt::Key_P,
     [](const View*) { if (!liveSaysFreezeFirst()) tell(session::playOn()); }, true},
    {"Overview: zoom in", Qt::CTRL | Qt::Key_Equal, [](const View*) { overview::zoom(0.5); }, true},
    {"Overview: zoom out", Qt::CTRL | Qt::Key_Minus, [](const View*) { overview::zoom(2); }, true},
    {"Overview: the whole file", Qt::CTRL | Qt::Key_0, [](const View*) { overview::showWhole(); }, true},
    {"Overview: go to the held half second", Qt::CTRL | Qt::Key_G, [](const View*) { overview::showBand(); }, true},
    {"Keys and gestures", QKeyCombination(Qt::Key_F1), [](const View*) { showKeysSheet(); }, true},
    {"About Qelm: its version, licence and libraries", Qt::SHIFT | Qt::Key_F1, [](const View*) { showAbout(); }, true},
    {"Quit", Qt::CTRL | Qt::Key_Q, quitFromKey, true},
    {"Stop the sound, cancel a recording, or freeze the live view", QKeyCombination(Qt::Key_Escape), [](const View*) { session::stop(); }, false},
    {"Step back one sample", QKeyCombination(Qt::Key_Left),
     [](const View*) { step(newvbtn_001, QAbstractSlider::SliderSingleStepSub); }, false},
    {"Step forward one sample", QKeyCombination(Qt::Key_Right),
     [](const View*) { step(newvbtn_002, QAbstractSlider::SliderSingleStepAdd); }, false},
    {"Imported file: the next half second", Qt::CTRL | Qt::Key_PageDown, [](const View*) { pageFromKey(Page::Next); }, false},
    {"Imported file: the half second before", Qt::CTRL | Qt::Key_PageUp, [](const View*) { pageFromKey(Page::Prev); }, false},
    {"Imported file: its start", Qt::CTRL | Qt::Key_Home, [](const View*) { pageFromKey(Page::First); }, false},
    {"Imported file: the half second that ends it", Qt::CTRL | Qt::Key_End, [](const View*) { pageFromKey(Page::Last); }, false},
    {"Overview: earlier", Qt::CTRL | Qt::Key_Left, [](const View*) { overview::pan(-0.5); }, false},
    {"Overview: later", Qt::CTRL | Qt::Key_Right, [](const View*) { overview::pan(0.5); }, false},
};

} // namespace

std::span<const Command> commandTable() { return kCommands; }

std::string keyText(const Command& command)
{
    return QKeySequence(command.key).toString(QKeySequence::PortableText).toStdString();
}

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

void installKeys(QWidget* window)
{
    for (const Command& command : kCommands)
        QObject::connect(new QShortcut(QKeySequence(command.key), window), &QShortcut::activated,
                         [&command] { command.run(viewUnderMouse()); });
}
