// Inside the sound unit: one connection to the sound server (PulseAudio, or PipeWire's PulseAudio
// service) through its client library, on the library's own thread. Streams are made on it; its
// callbacks run on that thread with the connection's lock held, and the GUI thread takes the same
// lock to look at what they left.
#pragma once

#include <pulse/pulseaudio.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace sound {

class PulseConnection {
public:
    // Connects; null when no server can be reached within a second.
    static std::unique_ptr<PulseConnection> open();
    ~PulseConnection();
    PulseConnection(const PulseConnection&) = delete;
    PulseConnection& operator=(const PulseConnection&) = delete;

    // True while the server is there.
    bool alive();

    pa_context* context() const { return context_; }
    // Whether the server is PipeWire's PulseAudio service, as it says of itself.
    bool pipeWire() const { return pipeWire_; }

    // Holds the connection's lock for its lifetime (on the GUI thread; callbacks hold it already).
    class Lock {
    public:
        explicit Lock(PulseConnection& connection) : loop_(connection.loop_) { pa_threaded_mainloop_lock(loop_); }
        ~Lock() { pa_threaded_mainloop_unlock(loop_); }
        Lock(const Lock&) = delete;
        Lock& operator=(const Lock&) = delete;

    private:
        pa_threaded_mainloop* loop_;
    };

    // With the lock held: waits until done() holds, the server goes away or limit passes; whether
    // done() holds. Callbacks that change what done() looks at call wake().
    bool waitFor(const std::function<bool()>& done, std::chrono::milliseconds limit);
    void wake() { pa_threaded_mainloop_signal(loop_, 0); }

    // With the lock held: runs an operation the library started and waits for it to complete.
    bool complete(pa_operation* operation, std::chrono::milliseconds limit);

    struct Device {
        std::string name;        // the server's own name for it, kept in the settings
        std::string description; // as people read it
    };
    // The server's outputs or inputs (monitors of outputs left out), its default first; empty when
    // the server does not answer.
    std::vector<Device> outputs();
    std::vector<Device> inputs();

private:
    PulseConnection() = default;
    std::vector<Device> devices(bool outputs);

    pa_threaded_mainloop* loop_ = nullptr;
    pa_context* context_ = nullptr;
    bool pipeWire_ = false;
};

} // namespace sound
