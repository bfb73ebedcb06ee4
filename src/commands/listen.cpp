/*
 * Plays the recording, its segment or given samples, and rebuilds the marks drawn over the views.
 * startPlaying notes in played which view the cursor runs over and starts a timer; each tick calls
 * refreshScreenMarks, which turns the sample being heard into a column. The end callback set by
 * installListening stops that timer and empties played, so installListening has to run before
 * playback starts.
 */
#include "commands/listen.h"

#include "audio/sound_input.h"
#include "audio/sound_output.h"
#include "commands/endings.h"
#include "commands/notes.h"
#include "draw/cmnDraw.h"
#include "procs/proc_common.h"
#include "state/analysis_state.h"
#include "toolkit/ws.h"
#include "window/newwin000.h"

#include <QCoreApplication>
#include <QTimer>

#include <algorithm>

namespace {

struct Played {
    WSCvdrawingArea* view = nullptr; // where the cursor runs
    long count = 0;
};

// Means something only while sound::playing(); a null view stands for sound that has no cursor.
Played played;

// Column of sample k of count samples, as the wave views draw it.
long columnOf(WSCbase* area, long k, long count)
{
    // With mx 10, W 110 and count 1000, each of the 100 inner columns covers 10 samples, so sample
    // 500 lands in column 60. count must be above zero, which the callers see to.
    const PlotFrame f = plotFrameOf(area);
    return long(double(f.mx) + double(k) / (double(count) / double(f.W - 2 * f.mx)));
}

// The cursor follows the sound 40 times a second.
QTimer& cursorTimer()
{
    static QTimer* timer = [] {
        auto* t = new QTimer(QCoreApplication::instance()); // the application owns it
        t->setInterval(25);
        QObject::connect(t, &QTimer::timeout, refreshScreenMarks);
        return t;
    }();
    return *timer;
}

// Choosing a selector item stops the sound before the marks are redone. Expose events are passed
// over, except the slider's.
void whenProcedureRan(WSCbase* widget, int trigger)
{
    if (trigger == WSEV_ACTIVATE && (widget == newcomb_000 || widget == newcomb_001))
        stopPlaying();
    if (trigger != WSEV_EXPOSE || widget == newvsli_000)
        refreshScreenMarks();
}

} // namespace

void refreshScreenMarks()
{
    if (!newvdra_001 || !newvdra_002)
        return;
    // Built afresh at each call, so a band, cursor or note that no longer applies is simply not
    // set again.
    WSCvdrawingArea::ScreenMarks whole, segment;
    if (sound::recording()) {
        // The samples arriving, over the half second being recorded.
        const std::vector<int16_t>& arrived = sound::recordedSamples();
        const PlotFrame f = plotFrameOf(newvdra_001);
        const double half = double(f.H - 2 * f.my) / 2.0;
        // About one point per column. The floor of 1 matters in a view wider than kMaxSamples,
        // where a step of 0 would never end the loop.
        const long step = std::max(1L, kMaxSamples / (f.W - 2 * f.mx));
        for (long k = 0; k < long(arrived.size()); k += step)
            whole.trace.emplace_back(int(columnOf(newvdra_001, k, kMaxSamples)),
                                     int(double(f.H) / 2.0 - double(arrived[std::size_t(k)]) * half / 32768.0));
        whole.cursor = columnOf(newvdra_001, long(arrived.size()), kMaxSamples);
    } else if (siii && seliii && maxsize > 0) {
        const long p = sliderPosition();
        whole.bandFrom = columnOf(newvdra_001, p, maxsize);
        whole.bandTo = columnOf(newvdra_001, p + selsize, maxsize);
    }
    if (!sound::recording())
        whole.note = wholeViewNote();
    if (sound::playing() && played.view && played.count > 0) {
        WSCvdrawingArea::ScreenMarks& marks = played.view == newvdra_001 ? whole : segment;
        marks.cursor = columnOf(played.view, sound::sampleHeard(), played.count);
    }
    // A recording shorter than the segment: the segment view and the maps still hold the pictures
    // of the last segment, so they say why they do not show this recording.
    WSCvdrawingArea::ScreenMarks maps;
    if (siii && !seliii && !sound::recording())
        segment.note = maps.note = whyNoSegment();
    newvdra_001->setScreenMarks(whole);
    newvdra_002->setScreenMarks(segment);
    if (newvdra_000 && newvdra_003) {
        newvdra_000->setScreenMarks(maps);
        newvdra_003->setScreenMarks(maps);
    }
}

PlayResult startPlaying(PlayWhat what)
{
    const int16_t* samples = what == PlayWhat::Whole ? siii : seliii;
    const long count = what == PlayWhat::Whole ? maxsize : (seliii ? selsize : 0);
    if (!samples || count <= 0)
        return PlayResult::NothingToPlay;
    if (!sound::play(samples, count))
        return PlayResult::NoOutput;
    // Filled in after sound::play returns, because the end callback empties played: an ending
    // reported during that call cannot wipe the new view. When play fails, played stays as it was.
    played = {what == PlayWhat::Whole ? newvdra_001 : newvdra_002, count};
    cursorTimer().start();
    refreshScreenMarks();
    return PlayResult::Playing;
}

PlayResult playSamples(const std::vector<int16_t>& samples)
{
    if (samples.empty())
        return PlayResult::NothingToPlay;
    if (!sound::play(samples.data(), long(samples.size())))
        return PlayResult::NoOutput;
    // With no view, refreshScreenMarks skips its cursor branch, so the timer is not started here.
    played = {};
    refreshScreenMarks();
    return PlayResult::Playing;
}

long samplesHeard() { return sound::sampleHeard(); }

void stopPlaying() { sound::stop(); }

bool isPlaying() { return sound::playing(); }

void installListening()
{
    // played is emptied before the refresh, so the cursor goes whatever sound::playing() still
    // answers. Endings other than a lost server or device are not told.
    sound::setEndCallback([](sound::PlayEnd how) {
        cursorTimer().stop();
        played = {};
        refreshScreenMarks();
        if (how == sound::PlayEnd::ServerGone)
            tellEnding(Outcome::refused("The sound server went away; the sound stopped"));
        else if (how == sound::PlayEnd::DeviceGone)
            tellEnding(Outcome::refused("The audio output device went away; the sound stopped"));
    });
    WSGFsetProcedureObserver("listen", whenProcedureRan);
    refreshScreenMarks();
}
