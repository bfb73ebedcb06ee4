/*
 * Connects to the sound server and turns the library's asynchronous requests into calls that wait
 * with a time limit. A request is started with the lock held, its callback stores the answer on
 * the library's thread and calls wake(), and waitFor then looks at its condition again. complete()
 * builds on waitFor for single operations, and open() and devices() build on both.
 */
#include "audio/pulse_connection.h"

#include <algorithm>
#include <cstring>

namespace sound {
namespace {

// Wakes a waiter at its deadline.
struct Deadline {
    PulseConnection* connection;
    bool passed = false;
};

// Frees its own event, so waitFor must free it only when the deadline has not passed.
void deadlinePassed(pa_mainloop_api* api, pa_time_event* event, const struct timeval*, void* userdata)
{
    auto* deadline = static_cast<Deadline*>(userdata);
    deadline->passed = true;
    deadline->connection->wake();
    api->time_free(event);
}

bool ended(pa_context_state_t state) { return state == PA_CONTEXT_FAILED || state == PA_CONTEXT_TERMINATED; }

} // namespace

std::unique_ptr<PulseConnection> PulseConnection::open()
{
    // The unique_ptr owns the half-made connection from here on, so each early return runs the
    // destructor, which copes with a null loop or context.
    std::unique_ptr<PulseConnection> connection(new PulseConnection);
    connection->loop_ = pa_threaded_mainloop_new();
    if (!connection->loop_)
        return nullptr;
    pa_proplist* properties = pa_proplist_new();
    pa_proplist_sets(properties, PA_PROP_APPLICATION_NAME, "Qelm");
    pa_proplist_sets(properties, PA_PROP_APPLICATION_ID, "org.qelm.Qelm");
    pa_proplist_sets(properties, PA_PROP_APPLICATION_ICON_NAME, "qelm");
    connection->context_ = pa_context_new_with_proplist(pa_threaded_mainloop_get_api(connection->loop_), "Qelm", properties);
    pa_proplist_free(properties);
    if (!connection->context_)
        return nullptr;
    // Set before connecting, so that every state change on the way to ready wakes the waiter
    // below.
    pa_context_set_state_callback(
        connection->context_, [](pa_context*, void* self) { static_cast<PulseConnection*>(self)->wake(); }, connection.get());
    // A server that is not running is not started on Qelm's behalf: the desktop starts its own.
    if (pa_context_connect(connection->context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0 ||
        pa_threaded_mainloop_start(connection->loop_) < 0)
        return nullptr;
    // Declared after connection and so released before it: on a failed return the destructor stops
    // the loop, which must not happen with the lock held.
    const Lock lock(*connection);
    const bool ready = connection->waitFor(
        [&] { return pa_context_get_state(connection->context_) == PA_CONTEXT_READY; }, std::chrono::seconds(1));
    if (!ready)
        return nullptr;
    const auto serverInfo = [](pa_context*, const pa_server_info* info, void* userdata) {
        auto* self = static_cast<PulseConnection*>(userdata);
        self->pipeWire_ = info && info->server_name && std::strstr(info->server_name, "PipeWire");
        self->wake();
    };
    // The result is not needed: without an answer in time pipeWire_ stays false and the connection
    // is still returned.
    connection->complete(pa_context_get_server_info(connection->context_, serverInfo, connection.get()), std::chrono::seconds(1));
    return connection;
}

PulseConnection::~PulseConnection()
{
    // Must be called without the lock, because it waits for the loop's thread to finish.
    if (loop_)
        pa_threaded_mainloop_stop(loop_); // its thread has ended: nothing runs callbacks any more
    if (context_) {
        // Disconnecting changes the state, which would call wake() on an object being destroyed.
        // The context goes before the loop it runs on.
        pa_context_set_state_callback(context_, nullptr, nullptr);
        pa_context_disconnect(context_);
        pa_context_unref(context_);
    }
    if (loop_)
        pa_threaded_mainloop_free(loop_);
}

bool PulseConnection::alive()
{
    const Lock lock(*this);
    return pa_context_get_state(context_) == PA_CONTEXT_READY;
}

bool PulseConnection::waitFor(const std::function<bool()>& done, std::chrono::milliseconds limit)
{
    if (done())
        return true;
    Deadline deadline{this};
    struct timeval when {};
    pa_gettimeofday(&when);
    pa_timeval_add(&when, pa_usec_t(limit.count()) * PA_USEC_PER_MSEC);
    pa_mainloop_api* api = pa_threaded_mainloop_get_api(loop_);
    pa_time_event* event = api->time_new(api, &when, deadlinePassed, &deadline);
    // The wait releases the lock while it sleeps, which lets callbacks run. Any signal ends it,
    // also one meant for something else, hence the loop around it.
    while (!done() && !deadline.passed && !ended(pa_context_get_state(context_)))
        pa_threaded_mainloop_wait(loop_);
    // An event left pending would later write to deadline, which is gone once this returns.
    if (!deadline.passed)
        api->time_free(event);
    // Asked once more, so a condition met just as the deadline passed still counts.
    return done();
}

// Takes over the caller's reference to the operation. True means it is no longer running, which
// includes one the library cancelled, so the answer itself may still be absent.
bool PulseConnection::complete(pa_operation* operation, std::chrono::milliseconds limit)
{
    if (!operation)
        return false;
    const bool done = waitFor([operation] { return pa_operation_get_state(operation) != PA_OPERATION_RUNNING; }, limit);
    // After cancelling, the callback is not called any more and cannot write to userdata the
    // caller is about to discard.
    if (!done)
        pa_operation_cancel(operation);
    pa_operation_unref(operation);
    return done;
}

std::vector<PulseConnection::Device> PulseConnection::outputs() { return devices(true); }
std::vector<PulseConnection::Device> PulseConnection::inputs() { return devices(false); }

std::vector<PulseConnection::Device> PulseConnection::devices(bool outputs)
{
    // Lives on this stack frame and is filled by the callbacks; complete() makes sure none of them
    // runs after it has returned.
    struct Listing {
        PulseConnection* connection;
        std::vector<Device> found;
        std::string defaultSink, defaultSource;
    } listing{this, {}, {}, {}};
    const Lock lock(*this);
    if (pa_context_get_state(context_) != PA_CONTEXT_READY)
        return {};
    const auto serverInfo = [](pa_context*, const pa_server_info* info, void* userdata) {
        auto* l = static_cast<Listing*>(userdata);
        if (info && info->default_sink_name)
            l->defaultSink = info->default_sink_name;
        if (info && info->default_source_name)
            l->defaultSource = info->default_source_name;
        l->connection->wake();
    };
    if (!complete(pa_context_get_server_info(context_, serverInfo, &listing), std::chrono::seconds(2)))
        return {};
    if (outputs) {
        const auto sink = [](pa_context*, const pa_sink_info* info, int eol, void* userdata) {
            auto* l = static_cast<Listing*>(userdata);
            // The library calls this once per device with eol 0, then once more with a nonzero eol
            // and no device.
            if (eol == 0 && info)
                l->found.push_back({info->name, info->description ? info->description : info->name});
            l->connection->wake();
        };
        if (!complete(pa_context_get_sink_info_list(context_, sink, &listing), std::chrono::seconds(2)))
            return {};
    } else {
        const auto source = [](pa_context*, const pa_source_info* info, int eol, void* userdata) {
            auto* l = static_cast<Listing*>(userdata);
            // A source with a valid monitor_of_sink plays back what an output sends, so it is no
            // real input.
            if (eol == 0 && info && info->monitor_of_sink == PA_INVALID_INDEX)
                l->found.push_back({info->name, info->description ? info->description : info->name});
            l->connection->wake();
        };
        if (!complete(pa_context_get_source_info_list(context_, source, &listing), std::chrono::seconds(2)))
            return {};
    }
    const std::string& defaultName = outputs ? listing.defaultSink : listing.defaultSource;
    // Moves the default to the front and keeps the others in order: a, b, c with default b becomes
    // b, a, c. An unknown default changes nothing.
    std::stable_partition(listing.found.begin(), listing.found.end(), [&](const Device& d) { return d.name == defaultName; });
    return listing.found;
}

} // namespace sound
