/*
 * Takes a recording of fixed length, writes it to a temporary WAV file and opens that as if the
 * user had chosen it, then tracks whether the loaded samples have been saved. installRecording has
 * to run first: it connects the end of a recording to loadRecorded and puts guardProcedure in
 * front of newvbtn_000. A take counts as unsaved while siii still points at the samples
 * loadRecorded left there; a successful save clears that mark.
 */
#include "app/record.h"

#include "app/desktop.h"
#include "app/listen.h"
#include "app/newwin000.h"
#include "app/replace_files.h"
#include "audio/sound_input.h"
#include "state/analysis_state.h"
#include "state/wave_writer.h"
#include "toolkit/ws.h"

#include <cstdlib>
#include <ctime>
#include <unistd.h>

namespace {

// Half a second at the 44100 samples a second the sound unit's streams carry.
constexpr long kRecordedSamples = 22050;

bool asking = false;
// Cleared at each start and set after a take has been opened, so a cancelled or failed one leaves
// it false for waitForRecording.
bool lastLoaded = false;
// Lets guardProcedure pass while a finished take is opened, so that step does not itself raise the
// question.
bool loadingRecording = false;
std::string recordingName;                 // "recording HH:MM:SS" of the recording under way
const int16_t* unsavedRecording = nullptr; // siii while it holds a recording not yet saved
std::string unsavedName;

// Compares addresses, not samples: once siii points elsewhere the mark lapses without anyone
// resetting it.
bool holdsUnsavedRecording() { return siii && siii == unsavedRecording; }

// Loads the recorded samples through "select WAVE", from a WAV file named as the label will read.
void loadRecorded()
{
    const std::vector<int16_t>& samples = sound::recordedSamples();
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/qelm-recording-XXXXXX";
    // mkdtemp writes the final name over the X's, so it needs a writable, null-terminated buffer.
    std::vector<char> folder(pattern.begin(), pattern.end());
    folder.push_back('\0');
    if (!::mkdtemp(folder.data())) {
        showMessageBesideWindow("cannot keep the recording: no temporary folder");
        return;
    }
    const std::string dir = folder.data();
    const std::string problem = replaceFilesInFolder(dir, {{recordingName, waveFileBytes(samples.data(), long(samples.size()))}}, {});
    if (problem.empty()) {
        loadingRecording = true;
        openAsIfChosen(pathInFolder(dir, recordingName));
        loadingRecording = false;
        // Read after the opening, when siii points at the new samples.
        unsavedRecording = siii;
        unsavedName = recordingName;
        lastLoaded = true;
    } else {
        showMessageBesideWindow(problem);
    }
    ::unlink(pathInFolder(dir, recordingName).c_str());
    ::rmdir(dir.c_str());
}

bool guardProcedure(WSCbase* widget, int trigger)
{
    if (widget != newvbtn_000 || trigger != WSEV_ACTIVATE || loadingRecording)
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
    return sound::record(kRecordedSamples) ? RecordResult::Recording : RecordResult::NoInput;
}

void cancelRecording() { sound::cancelRecording(); }

bool isRecording() { return sound::recording(); }

bool waitForRecording()
{
    sound::waitUntilRecorded();
    return lastLoaded;
}

std::string saveRecording(const std::string& path)
{
    // "takes/a.wav" splits into "takes/" and "a.wav"; a bare "a.wav" goes to "."; "takes/" leaves
    // no name and is refused.
    const std::size_t slash = path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (name.empty())
        return "cannot write " + path + ": Is a directory";
    std::string problem = replaceFilesInFolder(folder, {{name, waveFileBytes(siii, maxsize)}}, {});
    // Keeps only the reason, from the last ": " on, and puts the caller's path before it; the
    // problem text must contain that separator.
    if (!problem.empty())
        return "cannot write " + path + problem.substr(problem.rfind(": "));
    if (holdsUnsavedRecording())
        unsavedRecording = nullptr;
    return {};
}

void recordFromKey()
{
    if (isRecording())
        return;
    if (startRecording() == RecordResult::NoInput)
        showMessageBesideWindow("No audio input is available");
}

void saveRecordingFromKey()
{
    if (!siii)
        return;
    WSCsaveFileSelect* chooser = WSGIappSaveFileSelect();
    chooser->setPropertyV(WSNtitleString, "save recording");
    placeBesideWindow(chooser);
    if (chooser->popup() != 1)
        return;
    if (const std::string problem = saveRecording(chooser->getFileName()); !problem.empty())
        showMessageBesideWindow(problem);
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

void installRecording(bool askBeforeDropping)
{
    asking = askBeforeDropping;
    unsavedRecording = nullptr;
    // A take that ended incomplete only refreshes the marks, and the samples loaded before stay.
    sound::setRecordingCallbacks(refreshScreenMarks, [](bool complete) {
        refreshScreenMarks();
        if (complete)
            loadRecorded();
    });
    WSGFsetProcedureGuard(guardProcedure);
}
