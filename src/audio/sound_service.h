// Sound for as long as a Service lives: the program makes one once its application is up and
// lets it go before the application does, so no stream, connection or thread outlives what it
// reports to. Without a Service nothing plays or records (play and record say so).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace sound {

class Engine;

class Service {
public:
    Service();
    ~Service(); // sound stops at once
    Service(const Service&) = delete;
    Service& operator=(const Service&) = delete;

private:
    std::unique_ptr<Engine> engine_;
};

// The sound server's outputs or inputs, its default first: the server's name for each and its
// description as people read it. Empty when no server can be reached.
struct Device {
    std::string name;
    std::string description;
};
std::vector<Device> outputs();
std::vector<Device> inputs();

// The device later sound goes to or comes from, by its name; "" (or a device that is gone by then)
// means the server's default.
void chooseOutput(const std::string& name);
void chooseInput(const std::string& name);
std::string chosenOutput();
std::string chosenInput();

// Told (on the GUI thread) what went wrong with the server, once per kind a run: "no sound server
// could be reached", "the sound server went away".
void setServerProblemCallback(std::function<void(const std::string&)> callback);

// The sound server's client library and its version, for About ("libpulse 16.1.0").
std::string libraryVersion();

} // namespace sound
