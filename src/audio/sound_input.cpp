#include "audio/sound_input.h"

#include "audio/event_wait.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSource>
#include <QIODevice>
#include <QMediaDevices>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <memory>

namespace sound {
namespace {

using Clock = std::chrono::steady_clock;

// An input that gives nothing for this long is taken as silent for good.
constexpr auto kNoSoundFor = std::chrono::seconds(2);

struct Recording {
    std::unique_ptr<QAudioSource> source;
    QIODevice* output = nullptr;
    QByteArray deviceId;           // the input it started on
    long wanted = 0;
    Clock::time_point lastArrival; // of samples, or the start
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

std::function<void(RecordingEnd)>& endedCallback()
{
    static std::function<void(RecordingEnd)> callback;
    return callback;
}

// Whether an input of that id is still there; the server tells Qt as inputs come and go.
bool inputPresent(const QByteArray& id)
{
    const QList<QAudioDevice> inputs = QMediaDevices::audioInputs();
    return std::any_of(inputs.begin(), inputs.end(), [&](const QAudioDevice& input) { return input.id() == id; });
}

QTimer& poll();

void finish(RecordingEnd how)
{
    poll().stop();
    std::unique_ptr<Recording> ended = std::move(current());
    if (!ended)
        return;
    ended->source->stop();
    if (endedCallback())
        endedCallback()(how);
}

// Takes what the source holds, up to the samples wanted; ends the recording when they are all
// there, when its input went away or the source stopped (the server went away), or when nothing
// has come for a while. An input that went away ends it before its samples are taken: the server
// would by then be sending another input's, or silence.
void collect()
{
    Recording* r = current().get();
    if (!r)
        return;
    if (r->source->state() == QAudio::StoppedState || !inputPresent(r->deviceId)) {
        finish(RecordingEnd::InputStopped);
        return;
    }
    const QByteArray bytes = r->output->readAll();
    const auto* arrived = reinterpret_cast<const int16_t*>(bytes.constData());
    const long missing = r->wanted - long(samples().size());
    samples().insert(samples().end(), arrived, arrived + std::min<long>(missing, long(bytes.size() / 2)));
    if (!bytes.isEmpty()) {
        r->lastArrival = Clock::now();
        if (arrivedCallback())
            arrivedCallback()();
    }
    if (long(samples().size()) >= r->wanted)
        finish(RecordingEnd::Complete);
    else if (Clock::now() - r->lastArrival > kNoSoundFor)
        finish(RecordingEnd::NoSound);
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
    recording->deviceId = device.id();
    recording->lastArrival = Clock::now();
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

void cancelRecording() { finish(RecordingEnd::Cancelled); }

bool recording() { return current() != nullptr; }

const std::vector<int16_t>& recordedSamples() { return samples(); }

void setRecordingCallbacks(std::function<void()> arrived, std::function<void(RecordingEnd)> ended)
{
    arrivedCallback() = std::move(arrived);
    endedCallback() = std::move(ended);
}

void waitUntilRecorded() { runEventLoopWhile(recording); }

} // namespace sound
