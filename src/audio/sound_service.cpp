/*
 * Keeps the one Engine that a Service owns and that playing, recording and polling reach through
 * engine(). The server connection is opened when something first needs it and opened anew once it
 * has died. The library's thread only sets flags and stores samples, and a timer here polls for
 * them, so the callbacks run from the event loop. A Service has to be destroyed while that loop's
 * application still exists.
 */
#include "audio/sound_service.h"

#include <pulse/version.h>

#include "audio/engine.h"

#include <QTimer>

#include <algorithm>

namespace sound {
namespace {

Engine* living = nullptr;

std::function<void(const std::string&)>& problemCallback()
{
    static std::function<void(const std::string&)> callback;
    return callback;
}

std::vector<Device> listed(bool outputs)
{
    // Asking for a list can itself open the connection, and so can report a server problem.
    Engine* e = engine();
    PulseConnection* connection = e ? e->connected() : nullptr;
    std::vector<Device> devices;
    if (connection)
        for (const PulseConnection::Device& d : outputs ? connection->outputs() : connection->inputs())
            devices.push_back({d.name, d.description});
    return devices;
}

} // namespace

struct Engine::Poll {
    QTimer timer;
};

Engine::Engine() : poll(std::make_unique<Poll>())
{
    // The polls run the callers' callbacks, so the engine is looked up again only after them.
    QObject::connect(&poll->timer, &QTimer::timeout, [] {
        pollOutput();
        pollInput();
        if (Engine* e = engine())
            e->stopPollingWhenIdle();
    });
}

Engine::~Engine()
{
    // The timer goes first, so no poll can meet a connection that is gone.
    poll.reset();
    connection.reset();
}

PulseConnection* Engine::connected()
{
    if (connection && connection->alive())
        return connection.get();
    if (playback || recording) // their streams are on the old one: they end first, at the next poll
        return nullptr;
    connection = PulseConnection::open();
    if (!connection)
        tellServerProblem("no sound server could be reached");
    return connection.get();
}

void tellServerProblem(const std::string& problem)
{
    // Static, so a problem told under one Service is not repeated under the next.
    static std::vector<std::string> told;
    if (std::find(told.begin(), told.end(), problem) != told.end())
        return;
    told.push_back(problem);
    if (problemCallback())
        problemCallback()(problem);
}

void setServerProblemCallback(std::function<void(const std::string&)> callback) { problemCallback() = std::move(callback); }

// Every 10 ms while sound plays or a take arrives (the end and the samples are shown at once);
// every 50 ms while only listening, where the poll has only a failure to notice.
void Engine::startPolling()
{
    const int interval = playback || (recording && recording->wanted > 0) ? 10 : 50;
    // Starting a running QTimer begins its wait again, so it is left alone unless the interval
    // changes, as from 50 to 10 when playback joins listening.
    if (!poll->timer.isActive() || poll->timer.interval() != interval)
        poll->timer.start(interval);
}

void Engine::stopPollingWhenIdle()
{
    if (!playback && !recording)
        poll->timer.stop();
    else
        startPolling();
}

Engine* engine() { return living; }

Service::Service() : engine_(std::make_unique<Engine>()) { living = engine_.get(); }

Service::~Service()
{
    // Both find their stream through engine(), so they must run before living is cleared. They
    // call no end callback.
    dropOutput();
    dropInput();
    living = nullptr;
    engine_.reset();
}

std::vector<Device> outputs() { return listed(true); }
std::vector<Device> inputs() { return listed(false); }

void chooseOutput(const std::string& name)
{
    if (Engine* e = engine())
        e->output = name;
}

void chooseInput(const std::string& name)
{
    if (Engine* e = engine())
        e->input = name;
}

std::string chosenOutput() { return engine() ? engine()->output : std::string(); }
std::string chosenInput() { return engine() ? engine()->input : std::string(); }

std::string libraryVersion() { return std::string("libpulse ") + pa_get_library_version(); }

} // namespace sound
