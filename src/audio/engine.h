// Inside the sound unit: what sound is under way, owned by the one sound::Service the program
// makes. The library's callbacks (on its own thread, the connection's lock held) only note what
// happened here; a poll on the GUI thread (every 10 ms, or 50 ms while only listening) acts on it
// and tells the callers.
#pragma once

#include "audio/pulse_connection.h"
#include "audio/sound_input.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <pulse/sample.h>

// What every stream carries, in and out: signed 16-bit mono samples at the analysis's rate.
inline constexpr int kStreamRate = 44100;
inline constexpr pa_sample_spec kStreamFormat = {PA_SAMPLE_S16LE, kStreamRate, 1};

namespace sound {

using Clock = std::chrono::steady_clock;

struct Playback {
    pa_stream* stream = nullptr;
    std::vector<char> bytes;
    std::size_t sent = 0; // bytes given to the server
    long count = 0;       // samples
    Clock::time_point asked;
    // Noted by the callbacks:
    bool failed = false;  // the stream ended by the server's doing (gone, or the device unplugged)
    bool drained = false; // every sample has been played
};

struct Recording {
    pa_stream* stream = nullptr;
    long wanted = 0; // 0: listening without end
    std::function<void(RecordingEnd)> listeningEnded;
    // Noted by the callbacks:
    Clock::time_point lastArrival; // of samples, or the start
    bool failed = false;
    std::vector<int16_t> arrived;   // not yet taken by the GUI thread
    Clock::time_point oldestArrived; // when the oldest of them came
};

class Engine {
public:
    Engine();
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // The connection, made afresh when there is none or the last one failed or ended; null when
    // no server can be reached. Made only while no stream is on the old one.
    PulseConnection* connected();

    std::unique_ptr<PulseConnection> connection;
    std::string output, input; // the devices chosen, by the server's names; "" for its defaults
    std::unique_ptr<Playback> playback;
    std::unique_ptr<Recording> recording;
    std::vector<int16_t> recorded; // the take so far (or complete)
    std::atomic<long long> latencyMicros{-1}; // from the last play() to the server's start of playback
    // The poll's timer, inside sound_service.cpp: it runs while a stream is there.
    struct Poll;
    std::unique_ptr<Poll> poll;

    void startPolling();
    // Stops the poll when no stream is left, or sets its pace for the streams there are.
    void stopPollingWhenIdle();
};

// The engine of the living sound::Service; null before it is made and after it has gone.
Engine* engine();

// Says a server problem once per kind a run.
void tellServerProblem(const std::string& problem);

// What the poll does for each direction.
void pollOutput();
void pollInput();

// Ends what plays or records, without telling anyone (the service is going away).
void dropOutput();
void dropInput();

} // namespace sound
