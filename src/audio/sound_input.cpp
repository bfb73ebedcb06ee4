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
    long wanted = 0;               // 0: listening without end
    Clock::time_point lastArrival; // of samples, or the start
    Clock::time_point oldestUntaken; // while listening, when the oldest sample not yet taken came
    std::function<void(RecordingEnd)> listeningEnded; // while listening, told in place of the callbacks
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

bool collecting = false; // inside collect(), called from the source's own signal or the poll

void finish(RecordingEnd how)
{
    poll().stop();
    std::unique_ptr<Recording> ended = std::move(current());
    if (!ended)
        return;
    // Its device goes with the stop.
    QObject::disconnect(ended->output, nullptr, nullptr, nullptr);
    ended->source->stop();
    // Ended from its own readyRead, the source goes once that signal is handled.
    if (collecting)
        ended->source.release()->deleteLater();
    if (ended->listeningEnded)
        ended->listeningEnded(how);
    else if (endedCallback())
        endedCallback()(how);
}

// Takes what the source holds, up to the samples wanted; ends the recording when they are all
// there, when its input went away or the source stopped (the server went away), or when nothing
// has come for a while. An input that went away ends it before its samples are taken: the server
// would by then be sending another input's, or silence.
// checkInput: the poll also looks whether the input is still there (a list the server keeps, too
// costly to ask for at every piece of sound).
void collect(bool checkInput)
{
    Recording* r = current().get();
    if (!r || collecting)
        return;
    collecting = true;
    const struct Done {
        ~Done() { collecting = false; }
    } done;
    if (r->source->state() == QAudio::StoppedState || (checkInput && !inputPresent(r->deviceId))) {
        finish(RecordingEnd::InputStopped);
        return;
    }
    const QByteArray bytes = r->output->readAll();
    const auto* arrived = reinterpret_cast<const int16_t*>(bytes.constData());
    const long count = long(bytes.size() / 2);
    if (r->wanted == 0 && count > 0 && samples().empty())
        r->oldestUntaken = Clock::now();
    const long missing = r->wanted == 0 ? count : r->wanted - long(samples().size());
    samples().insert(samples().end(), arrived, arrived + std::min<long>(missing, count));
    if (!bytes.isEmpty()) {
        r->lastArrival = Clock::now();
        if (r->wanted > 0 && arrivedCallback())
            arrivedCallback()();
    }
    if (r->wanted > 0 && long(samples().size()) >= r->wanted)
        finish(RecordingEnd::Complete);
    else if (Clock::now() - r->lastArrival > kNoSoundFor)
        finish(RecordingEnd::NoSound);
}

QTimer& poll()
{
    static QTimer* timer = [] {
        auto* t = new QTimer;
        t->setInterval(10);
        QObject::connect(t, &QTimer::timeout, [] { collect(true); });
        return t;
    }();
    return *timer;
}

// Starts the source on the default input for count samples (0: without end).
bool start(long count, std::function<void(RecordingEnd)> listeningEnded = nullptr)
{
    cancelRecording();
    const QAudioDevice device = QMediaDevices::defaultAudioInput();
    if (device.isNull() || count < 0)
        return false;
    QAudioFormat format;
    format.setSampleRate(44100);
    format.setChannelCount(1);
    format.setSampleFormat(QAudioFormat::Int16);
    auto recording = std::make_unique<Recording>();
    recording->source = std::make_unique<QAudioSource>(device, format);
    recording->wanted = count;
    recording->deviceId = device.id();
    recording->listeningEnded = std::move(listeningEnded);
    recording->lastArrival = Clock::now();
    if (count == 0) // a live view wants the sound in small pieces, as it comes
        recording->source->setBufferSize(qsizetype(format.bytesForDuration(10000)));
    recording->output = recording->source->start();
    if (!recording->output || recording->source->error() != QAudio::NoError ||
        recording->source->state() == QAudio::StoppedState)
        return false;
    samples().clear();
    samples().reserve(std::size_t(count));
    // Samples are taken as soon as they are there; the poll also notices an input that stops.
    QObject::connect(recording->output, &QIODevice::readyRead, [] { collect(false); });
    current() = std::move(recording);
    poll().start();
    return true;
}

} // namespace

bool record(long count) { return count > 0 && start(count); }

bool listenContinuously(std::function<void(RecordingEnd)> ended) { return start(0, std::move(ended)); }

Arrived takeArrived()
{
    Arrived arrived;
    if (!current() || current()->wanted != 0 || samples().empty())
        return arrived;
    arrived.samples.swap(samples());
    arrived.since = current()->oldestUntaken;
    return arrived;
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
