#include "audio/sound_output.h"

#include "audio/event_wait.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QIODevice>
#include <QMediaDevices>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <vector>

namespace sound {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int kSampleRate = 44100;

// Silence after the sound. A sound server starts a stream only once its buffer has filled, so a
// sound shorter than the buffer would never be heard; a quarter second of silence fills any
// buffer the sink asks for, and playback stops when the sound itself has been heard.
constexpr long kTrailingSilence = kSampleRate / 4;

// The sound is pushed into the sink as it has room: the first samples go at once, without
// waiting for the sink's first request.
struct Playback {
    std::unique_ptr<QAudioSink> sink;
    QIODevice* input = nullptr;
    std::vector<char> bytes;
    std::size_t sent = 0;
    long count = 0;
    Clock::time_point started;
    Clock::time_point lastTaken; // when the sink last took bytes (or the start)
    Clock::time_point idleSince{};
};

std::unique_ptr<Playback>& current()
{
    static std::unique_ptr<Playback> playback;
    return playback;
}

std::function<void(bool)>& endCallback()
{
    static std::function<void(bool)> callback;
    return callback;
}

void end(bool serverGone);

long long& lastLatency()
{
    static long long micros = -1;
    return micros;
}

// Gives the sink as much of the rest as it has room for.
void feed(Playback& p)
{
    const qint64 room = std::min<qint64>(p.sink->bytesFree(), qint64(p.bytes.size() - p.sent));
    if (room <= 0)
        return;
    const qint64 taken = p.input->write(p.bytes.data() + p.sent, room);
    if (taken > 0) {
        p.lastTaken = Clock::now();
        if (p.sent == 0)
            lastLatency() = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - p.started).count();
        p.sent += std::size_t(taken);
    }
}

// Feeds the playback, and ends it when the sink stopped (the server went away) or when all has
// been sent and the sink's processed time has reached the end of the sound.
QTimer& watch()
{
    static QTimer* timer = [] {
        auto* t = new QTimer;
        t->setInterval(10);
        QObject::connect(t, &QTimer::timeout, [] {
            Playback* p = current().get();
            if (!p)
                return;
            if (p->sink->state() == QAudio::StoppedState) {
                end(true);
                return;
            }
            feed(*p);
            // A server that takes nothing for two seconds is gone, whatever the sink says.
            if (p->sent < p->bytes.size() && Clock::now() - p->lastTaken > std::chrono::seconds(2)) {
                end(true);
                return;
            }
            if (p->sent < p->bytes.size())
                return;
            if (p->idleSince == Clock::time_point{})
                p->idleSince = Clock::now();
            // A server that stops reporting progress ends it a second after the last samples went.
            const auto grace = std::chrono::milliseconds(1000 * kTrailingSilence / kSampleRate) + std::chrono::seconds(1);
            if (sampleHeard() >= p->count || Clock::now() - p->idleSince > grace)
                stop();
        });
        return t;
    }();
    return *timer;
}

void end(bool serverGone)
{
    std::unique_ptr<Playback> ended = std::move(current());
    if (!ended)
        return;
    watch().stop();
    ended->sink->stop();
    if (endCallback())
        endCallback()(serverGone);
}

} // namespace

bool play(const int16_t* samples, long count)
{
    stop();
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (device.isNull() || count <= 0)
        return false;
    QAudioFormat format;
    format.setSampleRate(kSampleRate);
    format.setChannelCount(1);
    format.setSampleFormat(QAudioFormat::Int16);
    auto playback = std::make_unique<Playback>();
    playback->started = playback->lastTaken = Clock::now();
    playback->sink = std::make_unique<QAudioSink>(device, format);
    playback->bytes.assign(reinterpret_cast<const char*>(samples), reinterpret_cast<const char*>(samples + count));
    playback->bytes.resize(playback->bytes.size() + kTrailingSilence * sizeof(int16_t), 0);
    playback->count = count;
    lastLatency() = -1;
    playback->input = playback->sink->start();
    if (!playback->input || playback->sink->error() != QAudio::NoError || playback->sink->state() == QAudio::StoppedState)
        return false;
    feed(*playback);
    current() = std::move(playback);
    watch().start();
    return true;
}

void stop() { end(false); }

bool playing() { return current() != nullptr; }

long sampleHeard()
{
    const Playback* p = current().get();
    if (!p)
        return 0;
    return long(std::min<qint64>(p->sink->processedUSecs() * kSampleRate / 1000000, p->count));
}

void waitUntilPlayed() { runEventLoopWhile(playing); }

void setEndCallback(std::function<void(bool)> callback) { endCallback() = std::move(callback); }

long long startLatencyMicros() { return lastLatency(); }

} // namespace sound
