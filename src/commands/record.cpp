/*
 * Starts a take, cancels or waits for it, hands it over when complete, and writes samples as a WAV
 * file. startRecording names the take and clears the result, the end callback set by
 * installRecording fills the result in, and waitForRecording returns it. installRecording
 * therefore has to run before a take can be handed to anyone.
 */
#include "commands/record.h"

#include "audio/sound_input.h"
#include "commands/endings.h"
#include "commands/listen.h"
#include "files/replace_files.h"
#include "state/analysis_state.h"
#include "state/wave_writer.h"

#include <cerrno>
#include <ctime>

namespace {

bool lastTaken = false;
std::string recordingName; // "recording HH:MM:SS" of the recording under way
std::function<bool(const std::string&, const std::vector<int16_t>&)> takeRecording;

} // namespace

RecordResult startRecording()
{
    stopPlaying();
    const std::time_t now = std::time(nullptr);
    char name[40];
    std::strftime(name, sizeof name, "recording %H:%M:%S", std::localtime(&now));
    recordingName = name;
    // Only a complete take sets this again, so after a stopped input, silence or a cancel
    // waitForRecording answers false, not the answer of the take before.
    lastTaken = false;
    return sound::record(kMaxSamples) ? RecordResult::Recording : RecordResult::NoInput;
}

void cancelRecording() { sound::cancelRecording(); }

bool isRecording() { return sound::recording(); }

bool waitForRecording()
{
    sound::waitUntilRecorded();
    return lastTaken;
}

std::optional<FileError> writeRecording(const std::string& path) { return writeWaveFile(path, siii, maxsize); }

std::optional<FileError> writeWaveFile(const std::string& path, const int16_t* samples, long count)
{
    return replaceFileAtPath(path, waveFileBytes(samples, count));
}

void installRecording(std::function<bool(const std::string& name, const std::vector<int16_t>& samples)> taken)
{
    takeRecording = std::move(taken);
    sound::setRecordingCallbacks(refreshScreenMarks, [](sound::RecordingEnd how) {
        refreshScreenMarks();
        switch (how) {
        case sound::RecordingEnd::Complete:
            // With no taker installed the test gives false, and the take counts as not taken.
            lastTaken = takeRecording && takeRecording(recordingName, sound::recordedSamples());
            break;
        case sound::RecordingEnd::InputStopped:
            tellEnding(Outcome::refused("The audio input stopped; nothing was recorded"));
            break;
        case sound::RecordingEnd::NoSound:
            tellEnding(Outcome::refused("The audio input gave no sound for two seconds; nothing was recorded"));
            break;
        case sound::RecordingEnd::Cancelled:
            break;
        }
    });
}
