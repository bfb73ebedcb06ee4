#include "commands/live.h"

#include "audio/sound_input.h"
#include "commands/endings.h"
#include "commands/listen.h"
#include "commands/open.h"
#include "commands/record.h"
#include "procs/proc_common.h"
#include "state/analysis_state.h"
#include "toolkit/ws.h"
#include "window/newwin000.h"

#include <QEventLoop>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <ctime>

namespace {

using Clock = std::chrono::steady_clock;

bool live = false;
// The last kKeptLiveSamples that came, as a ring: sample n of live mode is at n % kKeptLiveSamples.
std::vector<int16_t> kept;
int64_t taken = 0;

void keep(const std::vector<int16_t>& samples)
{
    if (kept.size() != std::size_t(kKeptLiveSamples))
        kept.assign(std::size_t(kKeptLiveSamples), 0);
    for (const int16_t sample : samples)
        kept[std::size_t(taken++ % kKeptLiveSamples)] = sample;
}
std::function<void(const std::string&, const std::vector<int16_t>&)> holdFrozen;
LiveFigures figures;
Clock::time_point startedAt;

// One renewal: the views and maps brought up to the samples that came since the last.
void renew()
{
    sound::Arrived arrived = sound::takeArrived();
    if (!live || arrived.samples.empty() || !siii || maxsize != kMaxSamples)
        return;
    // The half second moves on by what arrived: the oldest samples leave at the left.
    keep(arrived.samples);
    const long count = long(arrived.samples.size());
    const long kept = std::max(0L, kMaxSamples - count);
    std::memmove(siii, siii + (kMaxSamples - kept), sizeof(int16_t) * std::size_t(kept));
    std::copy(arrived.samples.end() - (kMaxSamples - kept), arrived.samples.end(), siii + kept);
    recordingOrigin += count;
    ++recordingGeneration;

    const int16_t peak = recordingPeak();
    redrawWaveView("newvdra_001", mdev, siii, maxsize, peak);
    if (seliii && selsize <= maxsize) {
        // The segment at the slider's place holds later sound: to the analysis, a move by count.
        copySegmentAt(sliderPosition());
        redrawWaveView("newvdra_002", mdev2, seliii, selsize, peak);
        refreshMapsOnScreen();
    }
    refreshScreenMarks();
    ++figures.renewals;
    figures.worstLatencyMs =
        std::max(figures.worstLatencyMs, std::chrono::duration<double, std::milli>(Clock::now() - arrived.since).count());
}

// Renews once per screen refresh (at least 50 times a second, whatever the screen says).
QTimer& renewalTimer()
{
    static QTimer* timer = [] {
        auto* t = new QTimer(QCoreApplication::instance()); // the application owns it
        t->setTimerType(Qt::PreciseTimer);
        QObject::connect(t, &QTimer::timeout, renew);
        return t;
    }();
    return *timer;
}

int refreshIntervalMs()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    const double rate = screen && screen->refreshRate() >= 50 ? screen->refreshRate() : 60;
    return std::min(20, int(1000 / rate));
}

void endLive()
{
    live = false;
    renewalTimer().stop();
    figures.seconds = std::chrono::duration<double>(Clock::now() - startedAt).count();
    sound::cancelRecording();
}

// The input went away (or gave nothing for two seconds) while live: what was there is kept.
void inputEnded(sound::RecordingEnd how)
{
    if (!live || how == sound::RecordingEnd::Cancelled)
        return;
    freezeLive();
    tellEnding(Outcome::refused("No audio input is available"));
}

} // namespace

LiveStart startLive()
{
    if (live)
        return LiveStart::Live;
    stopPlaying();
    cancelRecording();
    const long position = sliderPosition();
    if (!sound::listenContinuously(inputEnded))
        return LiveStart::NoInput;
    // Silence to start with: the sound flows in from the right.
    loadSamples("live", std::vector<int16_t>(std::size_t(kMaxSamples), 0));
    if (position > 0 && newvsli_000) {
        newvsli_000->userMoveTo(position, false);
        newvsli_000->execProcedure(WSEV_ACTIVATE);
    }
    live = true;
    taken = 0;
    figures = {};
    startedAt = Clock::now();
    sound::takeArrived(); // what came while the views were made up flows in from the next renewal
    renewalTimer().start(refreshIntervalMs());
    return LiveStart::Live;
}

void freezeLive()
{
    if (!live)
        return;
    endLive(); // what came after the last renewal is not on the screen: it is not kept

    const long position = sliderPosition();
    const std::time_t now = std::time(nullptr);
    char name[40];
    std::strftime(name, sizeof name, "live %H:%M:%S", std::localtime(&now));
    if (holdFrozen)
        holdFrozen(name, std::vector<int16_t>(siii, siii + maxsize));
    // The moment as it was on the screen: the segment where the slider was.
    if (position > 0 && newvsli_000) {
        newvsli_000->userMoveTo(position, false);
        newvsli_000->execProcedure(WSEV_ACTIVATE);
    }
}

void stopLive()
{
    if (live)
        endLive();
}

bool isLive() { return live; }

void waitWhileLive(long milliseconds)
{
    QEventLoop loop;
    QTimer deadline;
    deadline.setSingleShot(true);
    deadline.setTimerType(Qt::PreciseTimer);
    QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, &loop, [&loop] {
        if (!live)
            loop.quit();
    });
    deadline.start(int(milliseconds));
    check.start(50);
    if (live)
        loop.exec();
}

LiveFigures liveFigures()
{
    LiveFigures now = figures;
    if (live)
        now.seconds = std::chrono::duration<double>(Clock::now() - startedAt).count();
    return now;
}

void installLive(std::function<void(const std::string& name, const std::vector<int16_t>& samples)> frozen)
{
    live = false;
    holdFrozen = std::move(frozen);
    renewalTimer().stop();
}

int64_t liveSamplesTaken() { return taken; }

bool keptLiveSamples(int64_t from, long count, std::vector<int16_t>& out)
{
    out.clear();
    if (from < std::max<int64_t>(0, taken - kKeptLiveSamples) || from + count > taken || count < 0)
        return false;
    out.reserve(std::size_t(count));
    for (int64_t n = from; n < from + count; ++n)
        out.push_back(kept[std::size_t(n % kKeptLiveSamples)]);
    return true;
}

std::vector<int16_t> keptLiveSound()
{
    const int64_t first = std::max<int64_t>(0, taken - kKeptLiveSamples);
    std::vector<int16_t> sound;
    keptLiveSamples(first, long(taken - first), sound);
    return sound;
}
