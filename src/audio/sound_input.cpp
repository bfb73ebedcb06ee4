#include "audio/sound_input.h"

#include "audio/event_wait.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSource>
#include <QIODevice>
#include <QMediaDevices>
#include <QTimer>

#include <memory>

namespace sound {
namespace {

struct Recording {
    std::unique_ptr<QAudioSource> source;
    QIODevice* output = nullptr;
    long wanted = 0;
};

std::unique_ptr<Recording>& current()
{
    static std::unique_ptr<Recording> recording;
    return recording;
}

std::vector<int16_t>& samples()
{
    static std::vector<int16_t> recorded;
    return recorded;
}

std::function<void()>& arrivedCallback()
{
    static std::function<void()> callback;
    return callback;
}

std::function<void(bool)>& endedCallback()
{
    static std::function<void(bool)> callback;
    return callback;
}

QTimer& poll();

void finish(bool complete)
{
    poll().stop();
    std::unique_ptr<Recording> ended = std::move(current());
    if (!ended)
        return;
    ended->source->stop();
    if (endedCallback())
        endedCallback()(complete);
}

// Takes what the source holds, up to the samples wanted; ends the recording when they are all
// there, or when the source stopped (the server went away).
void collect()
{
    Recording* r = current().get();
    if (!r)
        return;
    const QByteArray bytes = r->output->readAll();
    const auto* arrived = reinterpret_cast<const int16_t*>(bytes.constData());
    const long missing = r->wanted - long(samples().size());
    samples().insert(samples().end(), arrived, arrived + std::min<long>(missing, long(bytes.size() / 2)));
    if (!bytes.isEmpty() && arrivedCallback())
        arrivedCallback()();
    if (long(samples().size()) >= r->wanted)
        finish(true);
    else if (r->source->state() == QAudio::StoppedState)
        finish(false);
}

QTimer& poll()
{
    static QTimer* timer = [] {
        auto* t = new QTimer;
        t->setInterval(10);
        QObject::connect(t, &QTimer::timeout, collect);
        return t;
    }();
    return *timer;
}

} // namespace

bool record(long count)
{
    cancelRecording();
    const QAudioDevice device = QMediaDevices::defaultAudioInput();
    if (device.isNull() || count <= 0)
        return false;
    QAudioFormat format;
    format.setSampleRate(44100);
    format.setChannelCount(1);
    format.setSampleFormat(QAudioFormat::Int16);
    auto recording = std::make_unique<Recording>();
    recording->source = std::make_unique<QAudioSource>(device, format);
    recording->wanted = count;
    recording->output = recording->source->start();
    if (!recording->output || recording->source->error() != QAudio::NoError ||
        recording->source->state() == QAudio::StoppedState)
        return false;
    samples().clear();
    samples().reserve(std::size_t(count));
    current() = std::move(recording);
    poll().start();
    return true;
}

void cancelRecording() { finish(false); }

bool recording() { return current() != nullptr; }

const std::vector<int16_t>& recordedSamples() { return samples(); }

void setRecordingCallbacks(std::function<void()> arrived, std::function<void(bool)> ended)
{
    arrivedCallback() = std::move(arrived);
    endedCallback() = std::move(ended);
}

void waitUntilRecorded() { runEventLoopWhile(recording); }

} // namespace sound
