#include "session/session.h"

#include "commands/live.h"
#include "commands/notes.h"
#include "commands/open.h"
#include "commands/record.h"
#include "import/excerpt.h"
#include "import/time_text.h"
#include "procs/dialogs.h"
#include "state/analysis_state.h"
#include "toolkit/ws.h"
#include "window/newwin000.h"

#include <algorithm>
#include <vector>
#include <memory>
#include <sys/stat.h>

namespace {

bool asking = false;
Held held_;
std::shared_ptr<ImportedFile> importedFile; // the imported file's decoder, kept open for the next page
int analysedChannel = -1;                   // what imports read: a channel (from 0), or -1 for the mix
// Every load counts one; a take or a freeze is saved while savedGeneration equals it.
uint64_t heldGeneration = 0, savedGeneration = 0;
uint64_t recordingGenerationBeforeOpen = 0;
bool askedBeforeOpen = false; // open() asked already: the press of "select WAVE" it makes does not ask again
// Who is told of changes, in the order they began to listen: of what is held, and of the views.
using Listeners = std::vector<std::pair<std::string, std::function<void()>>>;
Listeners heldListeners, viewListeners, refusalListeners;
std::string refusedWave_; // the file "select WAVE" last refused

void subscribe(Listeners& listeners, const std::string& who, std::function<void()> listener)
{
    const auto at = std::find_if(listeners.begin(), listeners.end(), [&who](const auto& entry) { return entry.first == who; });
    if (at != listeners.end() && listener)
        at->second = std::move(listener);
    else if (at != listeners.end())
        listeners.erase(at);
    else if (listener)
        listeners.emplace_back(who, std::move(listener));
}
// A frozen live sound: the two minutes kept before the freeze, and its name.
std::shared_ptr<const std::vector<int16_t>> keptLive;
std::string keptName;

Held heldAs(Source source, std::string name, std::string path = {})
{
    Held held;
    held.source = source;
    held.name = std::move(name);
    held.path = std::move(path);
    return held;
}

void announce(const Listeners& listeners)
{
    for (const auto& [who, listener] : Listeners(listeners)) // a listener may listen anew
        listener();
}

void announce() { announce(heldListeners); }

// What is held now came from source; saved says whether nothing of it would be lost.
void nowHolding(Held held, bool saved)
{
    held_ = std::move(held);
    if (held_.source != Source::ImportedFile)
        importedFile.reset();
    if (held_.source != Source::Live)
        keptLive.reset();
    ++heldGeneration;
    if (saved)
        savedGeneration = heldGeneration;
    announce();
}

// What would be lost, in plain words: "live take of 19:05:24", "recording of 19:05:24".
std::string unsavedName()
{
    // A half second taken from the kept live sound is labelled with its place; the take is the freeze.
    const std::string& name = held_.source == Source::Live && keptLive ? keptName : held_.name;
    for (const auto& [made, said] : {std::pair{"live ", "live take of "}, std::pair{"recording ", "recording of "}})
        if (name.rfind(made, 0) == 0)
            return said + name.substr(std::string(made).size());
    return name;
}

// Before anything new is loaded: the sound stops, a take under way is dropped, live mode ends.
void endSound()
{
    stopLive();
    cancelRecording();
    stopPlaying();
}

// A complete take or a freeze: held, not saved.
bool holdTake(Source source, const std::string& name, const std::vector<int16_t>& samples)
{
    stopPlaying();
    loadSamples(name, samples);
    nowHolding(heldAs(source, name), false);
    return true;
}

// The user's own press of "select WAVE": an unsaved take is not dropped without asking, and live
// mode ends before the file replaces the live sound.
bool beforeSelectWave(WSCbase* widget, int trigger)
{
    if (widget != newvbtn_000 || trigger != WSEV_ACTIVATE)
        return true;
    if (!askedBeforeOpen && !session::mayDrop())
        return false;
    stopLive();
    recordingGenerationBeforeOpen = recordingGeneration;
    // Cleared, so that a name after it means a file was chosen this time.
    WSGIappFileSelect()->setPropertyV(WSNfileName, "");
    return true;
}

bool isFile(const std::string& path)
{
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

// A file chosen and an unchanged recording: "select WAVE" refused the file.
void afterSelectWave(WSCbase* widget, int trigger)
{
    if (widget != newvbtn_000 || trigger != WSEV_ACTIVATE)
        return;
    WSCfileSelect* chooser = WSGIappFileSelect();
    if (recordingGeneration == recordingGenerationBeforeOpen) {
        if (*chooser->getProperty(WSNfileName).getString() != '\0' && isFile(chooser->getFileName())) {
            refusedWave_ = chooser->getFileName();
            announce(refusalListeners);
        }
        return;
    }
    recordingGenerationBeforeOpen = recordingGeneration;
    cancelRecording();
    stopPlaying();
    nowHolding(heldAs(Source::WaveFile, newvlab_000->getProperty(WSNlabelString).getString(), chooser->getFileName()), true);
}

// Loads an excerpt read at start, named after the file at path; nothing changes when it could not
// be read.
Outcome loadResult(ImportResult result, std::string path, int64_t start)
{
    const std::string name = baseName(path);
    if (!result.excerpt)
        return Outcome::refused("cannot import " + name + ": " + result.reason);
    endSound();
    const Excerpt& excerpt = *result.excerpt;
    loadSamples(excerptLabel(name, start), excerpt.samples);
    Held held = heldAs(Source::ImportedFile, excerptLabel(name, start), std::move(path));
    held.start = start;
    held.length = excerpt.length;
    held.format = excerpt.source;
    held.clipped = excerpt.clipped;
    held.channel = excerpt.channel;
    nowHolding(std::move(held), true);
    return Outcome::done();
}

Outcome loadExcerpt(ImportedFile& file, std::string path, int64_t start) { return loadResult(file.excerpt(start), std::move(path), start); }

} // namespace

namespace session {

namespace {
std::optional<int64_t> playingOnFrom; // while the imported file plays on: where it started
} // namespace

void install(bool askBeforeDropping)
{
    asking = askBeforeDropping;
    held_ = {};
    importedFile.reset();
    heldGeneration = savedGeneration = 0;
    recordingGenerationBeforeOpen = recordingGeneration;
    installRecording([](const std::string& name, const std::vector<int16_t>& samples) { return holdTake(Source::Take, name, samples); });
    installLive([](const std::string& name, const std::vector<int16_t>& samples) {
        stopPlaying();
        loadSamples(name, samples);
        Held held = heldAs(Source::Live, name);
        // The last two minutes stay at hand: the overview shows them, and any half second of them
        // can be taken.
        if (liveSamplesTaken() >= kMaxSamples) {
            keptLive = std::make_shared<const std::vector<int16_t>>(keptLiveSound());
            keptName = name;
            held.length = int64_t(keptLive->size());
            held.start = held.length - kMaxSamples;
        }
        nowHolding(std::move(held), false);
    });
    WSGFsetProcedureGuard("session", beforeSelectWave);
    WSGFsetProcedureObserver("session", [](WSCbase* widget, int trigger) {
        afterSelectWave(widget, trigger);
        if (trigger != WSEV_EXPOSE) // an expose only copies a picture to the screen
            announce(viewListeners);
    });
    listen("screen marks", refreshScreenMarks);
}

const Held& held() { return held_; }

bool unsaved()
{
    const bool take = held_.source == Source::Take || (held_.source == Source::Live && !isLive());
    return take && savedGeneration != heldGeneration;
}

void listen(const std::string& who, std::function<void()> listener) { subscribe(heldListeners, who, std::move(listener)); }

void listenToViews(const std::string& who, std::function<void()> listener) { subscribe(viewListeners, who, std::move(listener)); }

void listenToRefusals(const std::string& who, std::function<void()> listener) { subscribe(refusalListeners, who, std::move(listener)); }

const std::string& refusedWave() { return refusedWave_; }

bool mayDrop()
{
    if (!asking || !unsaved())
        return true;
    WSCquestionDialog* question = WSGIappQuestionDialog();
    placeBesideWindow(question);
    question->setPropertyV(WSNlabelString, ("The " + unsavedName() + " is not saved. Drop it?").c_str());
    return question->popup() == 1;
}

Outcome open(const std::optional<std::string>& path)
{
    if (!mayDrop())
        return Outcome::kept();
    askedBeforeOpen = true;
    pressSelectWave(path);
    askedBeforeOpen = false;
    return Outcome::done();
}

bool opensAsWave(const std::string& path)
{
    struct stat status {};
    return ::stat(path.c_str(), &status) != 0 || waveReaderTakes(path);
}

Outcome openOrImport(const std::string& path) { return opensAsWave(path) ? open(path) : importFile(path, 0); }

OpenedImport openImport(const std::string& path, int64_t start, int channel)
{
    OpenedImport opened{path, start, nullptr, {}};
    ImportedFile::Opened file = ImportedFile::open(path, channel);
    if (!file.file) {
        opened.result.reason = file.reason;
        return opened;
    }
    opened.result = file.file->excerpt(start);
    opened.file = std::move(file.file);
    return opened;
}

bool mayDropForImport() { return held_.source == Source::ImportedFile || mayDrop(); }

uint64_t timesHeldChanged() { return heldGeneration; }

Outcome holdImport(OpenedImport opened)
{
    if (!opened.file)
        return Outcome::refused("cannot import " + baseName(opened.path) + ": " + opened.result.reason);
    Outcome outcome = loadResult(std::move(opened.result), opened.path, opened.start);
    if (!outcome.carriedOut())
        return outcome;
    importedFile = std::move(opened.file);
    if (const SourceFormat& format = held_.format; format.statedFrames > 0)
        return Outcome::done("cut short at " + timeText(held_.length) + ": the rest cannot be read");
    return outcome;
}

Outcome importFile(const std::string& path, int64_t start)
{
    if (!mayDropForImport())
        return Outcome::kept();
    return holdImport(openImport(path, start, analysedChannel));
}

int channelToAnalyse() { return analysedChannel; }

void analyseChannel(int channel) { analysedChannel = channel < 0 ? -1 : channel; }

Outcome seek(int64_t start)
{
    if (held_.source == Source::Live && keptLive && !isLive()) {
        start = std::clamp<int64_t>(start, 0, held_.length - kMaxSamples);
        if (start == held_.start)
            return Outcome::done();
        const std::string name = keptName + " " + timeText(start);
        loadSamples(name, std::vector<int16_t>(keptLive->begin() + start, keptLive->begin() + start + kMaxSamples));
        Held held = heldAs(Source::Live, name);
        held.start = start;
        held.length = int64_t(keptLive->size());
        nowHolding(std::move(held), savedGeneration == heldGeneration);
        return Outcome::done();
    }
    if (held_.source != Source::ImportedFile)
        return Outcome::refused("nothing is imported");
    if (start == held_.start)
        return Outcome::done();
    return loadExcerpt(*importedFile, held_.path, start);
}

Outcome page(Page page)
{
    if (held_.source != Source::ImportedFile && !keptSound())
        return Outcome::refused("nothing is imported");
    const int64_t start = pageStart(page, held_.start, held_.length);
    if (start == held_.start) {
        const bool onward = page == Page::Next || page == Page::Last;
        const std::string what = held_.source == Source::ImportedFile ? baseName(held_.path) : "the kept live sound";
        return Outcome::nothing((onward ? "already at the end of " : "already at the start of ") + what);
    }
    return seek(start);
}

Outcome record()
{
    if (isRecording())
        return Outcome::done();
    // A new take replaces what is held: an unsaved one is not dropped without asking.
    if (!mayDrop())
        return Outcome::kept();
    if (startRecording() == RecordResult::NoInput)
        return Outcome::refused("no audio input is available");
    announce();
    return Outcome::done();
}

bool waitForRecording() { return ::waitForRecording(); }

Outcome startLive()
{
    if (isLive())
        return Outcome::done();
    if (!mayDrop())
        return Outcome::kept();
    if (::startLive() == LiveStart::NoInput)
        return Outcome::refused("no audio input is available");
    keptLive.reset();
    nowHolding(heldAs(Source::Live, "live"), true);
    return Outcome::done();
}

void freeze() { freezeLive(); }

void stop()
{
    if (isLive())
        freezeLive();
    else if (isRecording())
        cancelRecording();
    else
        stopPlaying();
    playingOnFrom.reset();
    announce();
}

Outcome play(PlayWhat what)
{
    playingOnFrom.reset();
    switch (startPlaying(what)) {
    case PlayResult::NoOutput:
        return Outcome::refused("no audio output is available");
    case PlayResult::NothingToPlay:
        return Outcome::nothing("nothing to play: " + (what == PlayWhat::Whole && siii ? std::string("the recording is empty") : whyNoSegment()));
    case PlayResult::Playing:
        break;
    }
    announce();
    return Outcome::done();
}

bool playing() { return isPlaying(); }

Outcome playOn()
{
    if (held_.source != Source::ImportedFile)
        return Outcome::refused("only an imported file plays on (Ctrl+I imports one)");
    // Read while nothing plays: the excerpts that follow the held one, joined sample for sample.
    std::vector<int16_t> samples;
    const int64_t end = std::min<int64_t>(held_.length, held_.start + int64_t(kPlayOnSeconds) * kSampleRate);
    for (int64_t at = held_.start; at < end; at += kMaxSamples) {
        ImportResult part = importedFile->excerpt(at);
        if (!part.excerpt)
            break;
        samples.insert(samples.end(), part.excerpt->samples.begin(), part.excerpt->samples.end());
    }
    samples.resize(std::min<std::size_t>(samples.size(), std::size_t(end - held_.start)));
    switch (playSamples(samples)) {
    case PlayResult::NoOutput:
        return Outcome::refused("no audio output is available");
    case PlayResult::NothingToPlay:
        return Outcome::nothing("nothing to play");
    case PlayResult::Playing:
        break;
    }
    playingOnFrom = held_.start;
    announce();
    return Outcome::done();
}

std::optional<int64_t> heardInFile()
{
    if (!playingOnFrom || !isPlaying())
        return std::nullopt;
    return *playingOnFrom + samplesHeard();
}

Outcome takeHeard()
{
    const std::optional<int64_t> heard = heardInFile();
    stopPlaying();
    playingOnFrom.reset();
    if (!heard)
        return Outcome::nothing("nothing plays on");
    return seek(std::max<int64_t>(0, *heard - kMaxSamples));
}

std::shared_ptr<const std::vector<int16_t>> keptSound()
{
    return held_.source == Source::Live && !isLive() ? keptLive : nullptr;
}

Outcome saveKept(const std::string& path)
{
    const std::shared_ptr<const std::vector<int16_t>> kept = keptSound();
    if (!kept)
        return Outcome::refused("no live sound is kept: Ctrl+L goes live, and a freeze keeps its last two minutes");
    if (const std::optional<FileError> problem = writeWaveFile(path, kept->data(), long(kept->size())))
        return Outcome::failed(problem->message());
    savedGeneration = heldGeneration;
    announce();
    return Outcome::done("saved " + path);
}

Outcome save(const std::string& path)
{
    if (!siii)
        return Outcome::refused("no recording is held");
    if (const std::optional<FileError> problem = writeRecording(path))
        return Outcome::failed(problem->message());
    savedGeneration = heldGeneration;
    announce();
    return Outcome::done("saved " + path);
}

} // namespace session
