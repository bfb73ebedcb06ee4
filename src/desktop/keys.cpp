#include "desktop/keys.h"

#include "commands/listen.h"
#include "commands/record.h"
#include "desktop/save_and_copy.h"
#include "procs/dialogs.h"
#include "toolkit/ws.h"
#include "window/newwin000.h"

#include <QApplication>
#include <QShortcut>
#include <QSlider>
#include <QWidget>

namespace {

void press(WSCbase* button) { button->execProcedure(WSEV_ACTIVATE); }

void quitFromKey()
{
    if (mayDropRecording())
        QApplication::quit();
}

void recordFromKey()
{
    if (isRecording())
        return;
    if (startRecording() == RecordResult::NoInput)
        showMessageBesideWindow("No audio input is available");
}

// Space and Shift+Space play, or stop what plays.
void playOrStop(PlayWhat what)
{
    if (isPlaying()) {
        stopPlaying();
        return;
    }
    if (startPlaying(what) == PlayResult::NoOutput)
        showMessageBesideWindow("No audio output is available");
}

void cancelOrStop()
{
    if (isRecording())
        cancelRecording();
    else
        stopPlaying();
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

struct Key {
    QKeyCombination keys;
    void (*handler)();
};

// Space plays whatever has the focus, as in audio editors; Enter and Return press a button (the
// buttons' own keys).
const Key kKeys[] = {
    {Qt::CTRL | Qt::Key_O, [] { press(newvbtn_000); }},
    {Qt::CTRL | Qt::Key_Q, quitFromKey},
    {Qt::CTRL | Qt::Key_R, recordFromKey},
    {Qt::CTRL | Qt::SHIFT | Qt::Key_S, saveRecordingFromWindow},
    {Qt::CTRL | Qt::Key_S, saveSnapshotFromWindow},
    {Qt::CTRL | Qt::Key_C, copyPicture},
    {Qt::CTRL | Qt::SHIFT | Qt::Key_C, copyMapValues},
    {QKeyCombination(Qt::Key_Space), [] { playOrStop(PlayWhat::Segment); }},
    {Qt::SHIFT | Qt::Key_Space, [] { playOrStop(PlayWhat::Whole); }},
    {QKeyCombination(Qt::Key_Escape), cancelOrStop},
    {QKeyCombination(Qt::Key_Left), [] { step(newvbtn_001, QAbstractSlider::SliderSingleStepSub); }},
    {QKeyCombination(Qt::Key_Right), [] { step(newvbtn_002, QAbstractSlider::SliderSingleStepAdd); }},
};

} // namespace

void installKeys(QWidget* window)
{
    for (const Key& key : kKeys)
        QObject::connect(new QShortcut(QKeySequence(key.keys), window), &QShortcut::activated, key.handler);
}
