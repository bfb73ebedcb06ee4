#include "audio/sound_input.h"

#include "audio/engine.h"
#include "audio/event_wait.h"

#include <algorithm>

namespace sound {
namespace {

// The server hands the sound over every 10 ms: a take shows it arriving, a live view stays fresh.
constexpr uint32_t kPieceBytes = 441 * sizeof(int16_t);
// An input that gives nothing for this long is taken as silent for good.
constexpr auto kNoSoundFor = std::chrono::seconds(2);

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

// The callbacks run on the library's thread with the lock held.
void onState(pa_stream* stream, void* userdata)
{
    const pa_stream_state_t state = pa_stream_get_state(stream);
    if (state == PA_STREAM_FAILED || state == PA_STREAM_TERMINATED)
        static_cast<Recording*>(userdata)->failed = true;
    engine()->connection->wake();
}

void onReadable(pa_stream* stream, std::size_t, void* userdata)
{
    auto* r = static_cast<Recording*>(userdata);
    const void* data = nullptr;
    std::size_t size = 0;
    while (pa_stream_readable_size(stream) > 0 && pa_stream_peek(stream, &data, &size) == 0 && size > 0) {
        if (data) { // null: a hole the server left, which holds no samples
            r->lastArrival = Clock::now();
            if (r->arrived.empty())
                r->oldestArrived = r->lastArrival;
            const auto* samples = static_cast<const int16_t*>(data);
            r->arrived.insert(r->arrived.end(), samples, samples + size / sizeof(int16_t));
        }
        pa_stream_drop(stream);
    }
}

void release(PulseConnection& connection, pa_stream* stream)
{
    const PulseConnection::Lock lock(connection);
    pa_stream_set_state_callback(stream, nullptr, nullptr);
    pa_stream_set_read_callback(stream, nullptr, nullptr);
    pa_stream_disconnect(stream);
    pa_stream_unref(stream);
}

void finish(RecordingEnd how)
{
    Engine* e = engine();
    if (!e || !e->recording)
        return;
    std::function<void(RecordingEnd)> listeningEnded = std::move(e->recording->listeningEnded);
    dropInput();
    if (listeningEnded)
        listeningEnded(how);
    else if (endedCallback())
        endedCallback()(how);
}

const char* deviceFor(PulseConnection& connection, const std::string& chosen)
{
    if (chosen.empty())
        return nullptr;
    for (const PulseConnection::Device& device : connection.inputs())
        if (device.name == chosen)
            return chosen.c_str();
    return nullptr;
}

// Starts a stream from the chosen input for count samples (0: without end).
bool start(long count, std::function<void(RecordingEnd)> listeningEnded)
{
    cancelRecording();
    Engine* e = engine();
    PulseConnection* connection = e && count >= 0 ? e->connected() : nullptr;
    if (!connection)
        return false;
    auto recording = std::make_unique<Recording>();
    recording->wanted = count;
    recording->listeningEnded = std::move(listeningEnded);
    recording->lastArrival = Clock::now();
    const char* device = deviceFor(*connection, e->input);

    const PulseConnection::Lock lock(*connection);
    pa_stream* stream = pa_stream_new(connection->context(), "Qelm", &kStreamFormat, nullptr);
    if (!stream)
        return false;
    recording->stream = stream;
    pa_stream_set_state_callback(stream, onState, recording.get());
    pa_stream_set_read_callback(stream, onReadable, recording.get());
    pa_buffer_attr buffer{};
    buffer.maxlength = uint32_t(-1);
    buffer.fragsize = kPieceBytes;
    // An input that goes away ends the take (the server would go on with another input, or
    // silence), rather than the stream moving.
    const auto flags = pa_stream_flags_t(PA_STREAM_ADJUST_LATENCY | PA_STREAM_DONT_MOVE);
    const bool ready = pa_stream_connect_record(stream, device, &buffer, flags) == 0 &&
                       connection->waitFor([stream] { return pa_stream_get_state(stream) != PA_STREAM_CREATING; },
                                           std::chrono::seconds(1)) &&
                       pa_stream_get_state(stream) == PA_STREAM_READY;
    if (!ready) {
        pa_stream_set_state_callback(stream, nullptr, nullptr);
        pa_stream_set_read_callback(stream, nullptr, nullptr);
        pa_stream_disconnect(stream);
        pa_stream_unref(stream);
        return false;
    }
    e->recorded.clear();
    e->recorded.reserve(std::size_t(count));
    e->recording = std::move(recording);
    e->startPolling();
    return true;
}

} // namespace

void dropInput()
{
    Engine* e = engine();
    if (!e || !e->recording)
        return;
    std::unique_ptr<Recording> ended = std::move(e->recording);
    if (e->connection)
        release(*e->connection, ended->stream);
}

// A take gathers what arrived, up to the samples wanted, and ends when they are all there; any
// stream ends when it failed (the input or the server went away) or when nothing has come for a
// while. A failed take keeps nothing: the server would by then be sending another input's samples.
void pollInput()
{
    Engine* e = engine();
    if (!e || !e->recording)
        return;
    Recording& r = *e->recording;
    bool failed = false, came = false, silent = false;
    {
        const PulseConnection::Lock lock(*e->connection);
        failed = r.failed;
        silent = Clock::now() - r.lastArrival > kNoSoundFor;
        if (r.wanted > 0 && !r.arrived.empty()) {
            came = true;
            const long missing = r.wanted - long(e->recorded.size());
            e->recorded.insert(e->recorded.end(), r.arrived.begin(), r.arrived.begin() + std::min<long>(missing, long(r.arrived.size())));
            r.arrived.clear();
        }
    }
    const bool complete = r.wanted > 0 && long(e->recorded.size()) >= r.wanted;
    if (failed && !e->connection->alive())
        tellServerProblem("the sound server went away");
    if (failed)
        finish(RecordingEnd::InputStopped);
    else if (complete)
        finish(RecordingEnd::Complete);
    else if (silent)
        finish(RecordingEnd::NoSound);
    else if (came && arrivedCallback())
        arrivedCallback()();
}

bool record(long count) { return count > 0 && start(count, nullptr); }

bool listenContinuously(std::function<void(RecordingEnd)> ended) { return start(0, std::move(ended)); }

Arrived takeArrived()
{
    Arrived arrived;
    Engine* e = engine();
    if (!e || !e->recording || e->recording->wanted != 0)
        return arrived;
    const PulseConnection::Lock lock(*e->connection);
    arrived.samples.swap(e->recording->arrived);
    arrived.since = e->recording->oldestArrived;
    return arrived;
}

void cancelRecording() { finish(RecordingEnd::Cancelled); }

bool recording()
{
    Engine* e = engine();
    return e && e->recording;
}

const std::vector<int16_t>& recordedSamples()
{
    static const std::vector<int16_t> none;
    return engine() ? engine()->recorded : none;
}

void setRecordingCallbacks(std::function<void()> arrived, std::function<void(RecordingEnd)> ended)
{
    arrivedCallback() = std::move(arrived);
    endedCallback() = std::move(ended);
}

void waitUntilRecorded() { runEventLoopWhile(recording); }

} // namespace sound
