#include "audio/sound_output.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QEventLoop>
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

// The samples to play, handed to the sink as it asks for them; notes when it first asks.
class SampleSource : public QIODevice {
public:
    SampleSource(const int16_t* samples, long count)
        : bytes_(reinterpret_cast<const char*>(samples), reinterpret_cast<const char*>(samples + count))
    {
        bytes_.resize(bytes_.size() + kTrailingSilence * sizeof(int16_t), 0);
    }
    Clock::time_point firstRead{};

protected:
    qint64 readData(char* into, qint64 maximum) override
    {
        if (firstRead == Clock::time_point{})
            firstRead = Clock::now();
        const qint64 n = std::min<qint64>(maximum, qint64(bytes_.size()) - at_);
        std::memcpy(into, bytes_.data() + at_, std::size_t(n));
        at_ += n;
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }
    qint64 bytesAvailable() const override { return qint64(bytes_.size()) - at_ + QIODevice::bytesAvailable(); }

private:
    std::vector<char> bytes_;
    qint64 at_ = 0;
};

struct Playback {
    std::unique_ptr<QAudioSink> sink;
    std::unique_ptr<SampleSource> source;
    long count = 0;
    Clock::time_point started;
    Clock::time_point idleSince{};
};

std::unique_ptr<Playback>& current()
{
    static std::unique_ptr<Playback> playback;
    return playback;
}

std::function<void()>& endCallback()
{
    static std::function<void()> callback;
    return callback;
}

long long& lastLatency()
{
    static long long micros = -1;
    return micros;
}

// Watches the playback: it has ended when the sink stopped (the server went away) or when it has
// gone idle and its processed time has reached the end of the sound.
QTimer& watch()
{
    static QTimer* timer = [] {
        auto* t = new QTimer;
        t->setInterval(10);
        QObject::connect(t, &QTimer::timeout, [] {
            Playback* p = current().get();
            if (!p)
                return;
            if (p->source->firstRead != Clock::time_point{} && lastLatency() < 0)
                lastLatency() = std::chrono::duration_cast<std::chrono::microseconds>(p->source->firstRead - p->started).count();
            const QAudio::State state = p->sink->state();
            bool ended = state == QAudio::StoppedState;
            if (state == QAudio::IdleState) {
                if (p->idleSince == Clock::time_point{})
                    p->idleSince = Clock::now();
                // The server may hold the last samples a little longer; a server that stops
                // reporting progress ends it after a second.
                ended = sampleHeard() >= p->count || Clock::now() - p->idleSince > std::chrono::seconds(1);
            }
            if (ended)
                stop();
        });
        return t;
    }();
    return *timer;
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
    playback->sink = std::make_unique<QAudioSink>(device, format);
    playback->source = std::make_unique<SampleSource>(samples, count);
    playback->source->open(QIODevice::ReadOnly);
    playback->count = count;
    playback->started = Clock::now();
    lastLatency() = -1;
    playback->sink->start(playback->source.get());
    if (playback->sink->error() != QAudio::NoError || playback->sink->state() == QAudio::StoppedState)
        return false;
    current() = std::move(playback);
    watch().start();
    return true;
}

void stop()
{
    std::unique_ptr<Playback> ended = std::move(current());
    if (!ended)
        return;
    watch().stop();
    ended->sink->stop();
    if (endCallback())
        endCallback()();
}

bool playing() { return current() != nullptr; }

long sampleHeard()
{
    const Playback* p = current().get();
    if (!p)
        return 0;
    return long(std::min<qint64>(p->sink->processedUSecs() * kSampleRate / 1000000, p->count));
}

void waitUntilPlayed()
{
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&loop] {
        if (!playing())
            loop.quit();
    });
    poll.start(5);
    if (playing())
        loop.exec();
}

void setEndCallback(std::function<void()> callback) { endCallback() = std::move(callback); }

long long startLatencyMicros() { return lastLatency(); }

} // namespace sound
