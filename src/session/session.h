// What the user holds, and the one place that changes it: where the samples came from, the
// excerpt of an imported file (whose decoder stays open), whether a take is saved, and the sound.
// Keys, menu entries and script lines all act through it; the screen's labels, notes and views
// follow its announcement, made once after every change.
#pragma once

#include "commands/import.h"
#include "commands/listen.h"
#include "commands/outcome.h"
#include "import/excerpt.h"
#include "import/source_format.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

enum class Source {
    None,         // nothing is held
    WaveFile,     // a file "select WAVE" read
    ImportedFile, // an excerpt of any sound file
    Take,         // recorded with Ctrl+R
    Live,         // the live sound, flowing or frozen
};

struct Held {
    Source source = Source::None;
    std::string name;    // as the file-name label reads it
    std::string path;    // WaveFile and ImportedFile: the file
    int64_t start = 0;   // ImportedFile: the excerpt's first sample, at 44.1 kHz
    int64_t length = 0;  // ImportedFile: the whole file, in samples at 44.1 kHz
    SourceFormat format; // ImportedFile: the file as its library reads it
    long clipped = 0;    // ImportedFile: samples of the excerpt beyond full scale
    int channel = -1;    // ImportedFile: the channel analysed (from 0), or -1: the mix of them all
};

namespace session {

// Once per built main window, before anything is loaded. askBeforeDropping: an unsaved take or
// frozen live sound is not dropped without asking (the window asks; a script is not asked).
void install(bool askBeforeDropping);

const Held& held();

// True while a take or a frozen live sound is held and was not saved since it was made.
bool unsaved();

// Told once after every change of what is held, and when sound starts or ends; in the order they
// began to listen (listening again under the same name replaces, an empty listener stops).
void listen(const std::string& who, std::function<void()> listener);
// Told after each of the window's procedures that may change the views while what is held stays
// (the slider, the selectors, the steps), not after those that only copy a picture to the screen.
void listenToViews(const std::string& who, std::function<void()> listener);
// Told when "select WAVE" refused a file that is there (its own message said why).
void listenToRefusals(const std::string& who, std::function<void()> listener);
// The file "select WAVE" last refused; empty before any.
const std::string& refusedWave();

// True when nothing unsaved would be lost, or the user agrees to lose it.
bool mayDrop();

// "select WAVE", its dialog answered with path (nullopt: cancelled). Its refusals are its own
// messages; Kept when the user keeps an unsaved take.
Outcome open(const std::optional<std::string>& path);
// A file given by name outside the dialogs (the command line, a drop): opened as "select WAVE"
// opens it when its reader takes the file or there is no such file (its refusal says so); else
// imported from its start.
Outcome openOrImport(const std::string& path);
// Whether openOrImport() opens the file as "select WAVE" does.
bool opensAsWave(const std::string& path);
// The excerpt of any sound file starting at start (samples at 44.1 kHz).
Outcome importFile(const std::string& path, int64_t start);

// The same in two halves, so that the window opens and reads the file on a thread of its own:
// openImport() touches nothing the session holds and runs on any thread; holdImport(), on the
// window's, takes what it opened (after mayDropForImport() said yes, before it began).
struct OpenedImport {
    std::string path;
    int64_t start = 0;
    std::shared_ptr<ImportedFile> file; // null when it cannot be imported
    ImportResult result;                // the excerpt, or why not
};
OpenedImport openImport(const std::string& path, int64_t start, int channel = -1);
// What imports analyse from now on: one channel (from 0) of files that have it, or the mix of them
// all (-1); kept until changed. What is held is imported again by the caller.
int channelToAnalyse();
void analyseChannel(int channel);
bool mayDropForImport();
// Counts every change of what is held.
uint64_t timesHeldChanged();
Outcome holdImport(OpenedImport opened);
// The imported file's excerpt starting at start, or moved by a page.
Outcome seek(int64_t start);
Outcome page(Page page);

Outcome record();
// Runs the event loop until the take has ended; true when it was complete and is held.
bool waitForRecording();
Outcome startLive();
void freeze();
// Stops the sound, cancels a take, or freezes the live sound.
void stop();

Outcome play(PlayWhat what);
bool playing();

// The imported file itself, played from the held half second on (at most kPlayOnSeconds).
constexpr int kPlayOnSeconds = 30;
Outcome playOn();
// While it plays on: the sample of the file being heard (at 44.1 kHz, from its start).
std::optional<int64_t> heardInFile();
// Stops playing on and takes the half second that ends where the sound was.
Outcome takeHeard();

// Writes the recording held as a WAV file "select WAVE" takes; a take written is saved.
Outcome save(const std::string& path);

// After a freeze: the last two minutes of the live sound (the held half second is at held().start
// in them); null otherwise. seek() and page() move through them.
std::shared_ptr<const std::vector<int16_t>> keptSound();
// Writes them as one WAV file; the frozen sound is then saved.
Outcome saveKept(const std::string& path);

} // namespace session
