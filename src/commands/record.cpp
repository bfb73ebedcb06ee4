#include "commands/record.h"

#include "audio/sound_input.h"
#include "commands/listen.h"
#include "commands/open.h"
#include "files/replace_files.h"
#include "procs/dialogs.h"
#include "state/analysis_state.h"
#include "state/wave_writer.h"
#include "toolkit/ws.h"
#include "window/newwin000.h"

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <unistd.h>

namespace {

bool asking = false;
bool lastLoaded = false;
std::string recordingName;                 // "recording HH:MM:SS" of the recording under way
const int16_t* unsavedRecording = nullptr; // siii while it holds a recording not yet saved
std::string unsavedName;

bool holdsUnsavedRecording() { return siii && siii == unsavedRecording; }

void loadRecorded()
{
    if (holdAsRecording(recordingName, sound::recordedSamples()))
        lastLoaded = true;
}

bool guardProcedure(WSCbase* widget, int trigger)
{
    if (widget != newvbtn_000 || trigger != WSEV_ACTIVATE || openingSamples())
        return true;
    return mayDropRecording();
}

} // namespace

RecordResult startRecording()
{
    stopPlaying();
    const std::time_t now = std::time(nullptr);
    char name[40];
    std::strftime(name, sizeof name, "recording %H:%M:%S", std::localtime(&now));
    recordingName = name;
    lastLoaded = false;
    return sound::record(kMaxSamples) ? RecordResult::Recording : RecordResult::NoInput;
}

void cancelRecording() { sound::cancelRecording(); }

bool isRecording() { return sound::recording(); }

bool waitForRecording()
{
    sound::waitUntilRecorded();
    return lastLoaded;
}

std::optional<FileError> saveRecording(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (name.empty())
        return FileError{FileError::Operation::Write, path, EISDIR};
    // The file is written under its own folder; the error names the path as the user gave it.
    if (std::optional<FileError> problem = replaceFilesInFolder(folder, {{name, waveFileBytes(siii, maxsize)}}, {})) {
        problem->path = path;
        return problem;
    }
    if (holdsUnsavedRecording())
        unsavedRecording = nullptr;
    return std::nullopt;
}

bool mayDropRecording()
{
    if (!asking || !holdsUnsavedRecording())
        return true;
    WSCquestionDialog* question = WSGIappQuestionDialog();
    placeBesideWindow(question);
    question->setPropertyV(WSNlabelString, ("The " + unsavedName + " is not saved. Drop it?").c_str());
    return question->popup() == 1;
}

bool holdAsRecording(const std::string& name, const std::vector<int16_t>& samples)
{
    if (const std::optional<std::string> problem = openSamplesAs(name, samples)) {
        showMessageBesideWindow("cannot keep the recording: " + *problem);
        return false;
    }
    unsavedRecording = siii;
    unsavedName = name;
    return true;
}

void installRecording(bool askBeforeDropping)
{
    asking = askBeforeDropping;
    unsavedRecording = nullptr;
    sound::setRecordingCallbacks(refreshScreenMarks, [](sound::RecordingEnd how) {
        refreshScreenMarks();
        switch (how) {
        case sound::RecordingEnd::Complete:
            loadRecorded();
            break;
        case sound::RecordingEnd::InputStopped:
            showMessageBesideWindow("The audio input stopped; nothing was recorded");
            break;
        case sound::RecordingEnd::NoSound:
            showMessageBesideWindow("The audio input gave no sound for two seconds; nothing was recorded");
            break;
        case sound::RecordingEnd::Cancelled:
            break;
        }
    });
    WSGFsetProcedureGuard("record", guardProcedure);
}
