#include "audio/sound_output.h"

#include "audio/engine.h"
#include "audio/event_wait.h"

#include <algorithm>

namespace sound {
namespace {

// The server is asked for 20 ms of latency: little enough for Space to be heard at once.
constexpr uint32_t kAheadBytes = kStreamRate / 50 * sizeof(int16_t);

std::function<void(PlayEnd)>& endCallback()
{
    static std::function<void(PlayEnd)> callback;
    return callback;
}

// The callbacks run on the library's thread with the lock held.
void onState(pa_stream* stream, void* userdata)
{
    auto* p = static_cast<Playback*>(userdata);
    const pa_stream_state_t state = pa_stream_get_state(stream);
    if (state == PA_STREAM_FAILED || state == PA_STREAM_TERMINATED)
        p->failed = true;
    engine()->connection->wake();
}

void onDrained(pa_stream*, int success, void* userdata)
{
    if (success)
        static_cast<Playback*>(userdata)->drained = true;
}

// Gives the server the whole sound at its first request (half a second at most, far within what
// it keeps): nothing has to be given in time afterwards, so a busy processor cannot leave a gap.
// The stream starts corked and plays from this write; then the server is asked to drain, and its
// answer is the end of the sound.
void onWritable(pa_stream* stream, std::size_t, void* userdata)
{
    auto* p = static_cast<Playback*>(userdata);
    if (p->sent == p->bytes.size())
        return;
    if (pa_stream_write(stream, p->bytes.data(), p->bytes.size(), nullptr, 0, PA_SEEK_RELATIVE) < 0)
        return;
    p->sent = p->bytes.size();
    pa_operation_unref(pa_stream_cork(stream, 0, nullptr, nullptr));
    pa_operation_unref(pa_stream_drain(stream, onDrained, p));
}

void onStarted(pa_stream*, void* userdata)
{
    auto* p = static_cast<Playback*>(userdata);
    engine()->latencyMicros = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - p->asked).count();
}

// The stream goes, its callbacks first.
void release(PulseConnection& connection, pa_stream* stream)
{
    const PulseConnection::Lock lock(connection);
    pa_stream_set_state_callback(stream, nullptr, nullptr);
    pa_stream_set_write_callback(stream, nullptr, nullptr);
    pa_stream_set_started_callback(stream, nullptr, nullptr);
    pa_stream_disconnect(stream);
    pa_stream_unref(stream);
}

void end(PlayEnd how)
{
    Engine* e = engine();
    if (!e || !e->playback)
        return;
    dropOutput();
    if (endCallback())
        endCallback()(how);
}

// The device chosen while the server has it; else the server's default (null).
const char* deviceFor(PulseConnection& connection, const std::string& chosen)
{
    if (chosen.empty())
        return nullptr;
    for (const PulseConnection::Device& device : connection.outputs())
        if (device.name == chosen)
            return chosen.c_str();
    return nullptr;
}

} // namespace

void dropOutput()
{
    Engine* e = engine();
    if (!e || !e->playback)
        return;
    std::unique_ptr<Playback> ended = std::move(e->playback);
    if (e->connection)
        release(*e->connection, ended->stream);
}

void pollOutput()
{
    Engine* e = engine();
    if (!e || !e->playback)
        return;
    bool failed = false, drained = false;
    {
        const PulseConnection::Lock lock(*e->connection);
        failed = e->playback->failed;
        drained = e->playback->drained;
    }
    // A stream fails alone when its device goes: the server is still there.
    const bool serverGone = failed && !e->connection->alive();
    if (serverGone)
        tellServerProblem("the sound server went away");
    if (failed || drained)
        end(!failed ? PlayEnd::Ended : serverGone ? PlayEnd::ServerGone : PlayEnd::DeviceGone);
}

bool play(const int16_t* samples, long count)
{
    stop();
    Engine* e = engine();
    PulseConnection* connection = e && count > 0 ? e->connected() : nullptr;
    if (!connection)
        return false;
    auto playback = std::make_unique<Playback>();
    playback->bytes.assign(reinterpret_cast<const char*>(samples), reinterpret_cast<const char*>(samples + count));
    playback->count = count;
    playback->asked = Clock::now();
    e->latencyMicros = -1;
    const char* device = deviceFor(*connection, e->output);

    const PulseConnection::Lock lock(*connection);
    pa_stream* stream = pa_stream_new(connection->context(), "Qelm", &kStreamFormat, nullptr);
    if (!stream)
        return false;
    playback->stream = stream;
    Playback* p = playback.get();
    pa_stream_set_state_callback(stream, onState, p);
    pa_stream_set_write_callback(stream, onWritable, p);
    pa_stream_set_started_callback(stream, onStarted, p);
    pa_buffer_attr buffer{};
    buffer.maxlength = uint32_t(-1);
    buffer.tlength = kAheadBytes;
    buffer.prebuf = uint32_t(-1);
    // PipeWire runs its graph in cycles as long as the least a stream asks for at a time: the
    // default would be a quarter of the latency (128 samples), and a cycle that a loaded machine
    // runs late loses its sound inside the server. Cycles of 512 are late far less often. PulseAudio
    // would delay the start by as much, so it keeps its default.
    buffer.minreq = connection->pipeWire() ? kAheadBytes : uint32_t(-1);
    buffer.fragsize = uint32_t(-1);
    // A device that goes away ends the sound, as a server that goes away does, rather than moving
    // it to another one.
    const auto flags = pa_stream_flags_t(PA_STREAM_START_CORKED | PA_STREAM_ADJUST_LATENCY | PA_STREAM_INTERPOLATE_TIMING |
                                         PA_STREAM_AUTO_TIMING_UPDATE | PA_STREAM_DONT_MOVE);
    const bool ready = pa_stream_connect_playback(stream, device, &buffer, flags, nullptr, nullptr) == 0 &&
                       connection->waitFor([stream] { return pa_stream_get_state(stream) != PA_STREAM_CREATING; },
                                           std::chrono::seconds(1)) &&
                       pa_stream_get_state(stream) == PA_STREAM_READY;
    if (!ready) {
        pa_stream_set_state_callback(stream, nullptr, nullptr);
        pa_stream_set_write_callback(stream, nullptr, nullptr);
        pa_stream_set_started_callback(stream, nullptr, nullptr);
        pa_stream_disconnect(stream);
        pa_stream_unref(stream);
        return false;
    }
    e->playback = std::move(playback);
    e->startPolling();
    return true;
}

void stop() { end(PlayEnd::Ended); }

bool playing()
{
    Engine* e = engine();
    return e && e->playback;
}

long sampleHeard()
{
    Engine* e = engine();
    if (!e || !e->playback)
        return 0;
    const PulseConnection::Lock lock(*e->connection);
    pa_usec_t played = 0;
    if (pa_stream_get_time(e->playback->stream, &played) < 0)
        return 0;
    return long(std::min<uint64_t>(played * kStreamRate / PA_USEC_PER_SEC, uint64_t(e->playback->count)));
}

void waitUntilPlayed() { runEventLoopWhile(playing); }

void setEndCallback(std::function<void(PlayEnd)> callback) { endCallback() = std::move(callback); }

long long startLatencyMicros() { return engine() ? engine()->latencyMicros.load() : -1; }

} // namespace sound
