/*
 * Imports from the window are read on a detached thread, and the result is posted back to the
 * window, where the session is changed. Each request has a number, and a result is taken only if
 * no newer request was made meanwhile. The two counters are touched only before the thread starts
 * and in the posted function, never in the reading thread, so they have no lock.
 */
#include "desktop/importing.h"

#include "desktop/telling.h"
#include "import/formats.h"
#include "import/time_text.h"
#include "procs/dialogs.h"
#include "session/session.h"
#include "state/analysis_state.h"
#include "toolkit/ws.h"
#include "window/newwin000.h"

#include <memory>
#include <thread>

namespace {

uint64_t importsAsked = 0; // the newest import's number: only its excerpt is taken
// Counts overtaken imports too, until each has reported back.
int importsReading = 0;

} // namespace

void importFromKey()
{
    WSCaudioFileSelect* chooser = WSGIappAudioFileSelect();
    placeBesideWindow(chooser);
    chooser->setPropertyV(WSNtitleString, "Import a recording");
    chooser->setPropertyV(WSNfilePatterns, kImportPatterns);
    chooser->setPropertyV(WSNfileName, session::refusedWave().c_str());
    if (chooser->popup() != 1)
        return;
    // Without orSelectWave even a plain WAV file is imported, and the question about unsaved sound
    // comes before the reading.
    importInBackground(chooser->getFileName(), 0);
}

void pageFromKey(Page page)
{
    // Paging works on an imported file or on the sound kept from live mode.
    if (session::held().source != Source::ImportedFile && !session::keptSound()) {
        newwin000->showNote("Nothing imported: Ctrl+I imports a file");
        return;
    }
    tell(session::page(page));
}

void goToTimeFromKey()
{
    const Held& held = session::held();
    if (held.source != Source::ImportedFile && !session::keptSound()) {
        newwin000->showNote("Nothing imported: Ctrl+I imports a file");
        return;
    }
    WSCtextDialog* dialog = WSGIappTextDialog();
    placeBesideWindow(dialog);
    dialog->setPropertyV(WSNtitleString, "Go to a time");
    dialog->setPropertyV(WSNlabelString, "The half second from (1:10.250, 1:02:03 or 70.25 seconds):");
    std::optional<std::string> text = dialog->popup();
    if (!text)
        return;
    // For a text of blanks only, the first erase empties it; in the second, npos + 1 wraps to 0
    // and nothing more is erased.
    text->erase(0, text->find_first_not_of(" \t"));
    text->erase(text->find_last_not_of(" \t") + 1);
    const std::optional<int64_t> start = parseTime(*text);
    const std::string what = held.source == Source::ImportedFile ? baseName(held.path) : "the kept live sound";
    // The test for no time comes first because the later branches dereference start. A start equal
    // to the length is already past the end, since counting begins at 0.
    if (!start)
        newwin000->showNote("'" + *text + "' is not a time: write 1:10.250, 1:02:03 or 70.25");
    else if (*start >= held.length)
        newwin000->showNote(timeText(*start) + " is past the end of " + what + ", " + timeText(held.length));
    else
        tell(session::seek(*start));
}

void openOrImportFromWindow(const std::string& path, std::optional<int64_t> start)
{
    // Giving a start, even 0, forces an import; without one the file may go to "select WAVE".
    importInBackground(path, start.value_or(0), !start);
}

void importInBackground(const std::string& path, int64_t start, bool orSelectWave)
{
    // With orSelectWave it is not yet known which way the file will be opened, so the question
    // waits until it has been looked at.
    if (!orSelectWave && !session::mayDropForImport())
        return;
    const uint64_t asked = ++importsAsked;
    // Taken after the question, so a different count later means that something else came to be
    // held since the answer.
    const uint64_t heldWhenAsked = session::timesHeldChanged();
    ++importsReading;
    newwin000->showNote("Reading " + baseName(path) + " ...");
    // The channel is read here, before the thread starts, so a later change of it does not affect
    // this import.
    std::thread([path, start, orSelectWave, asked, heldWhenAsked, channel = session::channelToAnalyse()] {
        const bool wave = orSelectWave && session::opensAsWave(path);
        // The pointer is shared because the posted function outlives the thread. For a wave it
        // holds an empty result, as session::open does the reading.
        auto opened = std::make_shared<session::OpenedImport>(wave ? session::OpenedImport{} : session::openImport(path, start, channel));
        WSGFpostToWindow([path, wave, orSelectWave, opened, asked, heldWhenAsked] {
            // Counted off before any return, or importing() would stay true after an overtaken
            // import.
            --importsReading;
            // If import 2 is asked for while 1 is being read, 1 finds importsAsked at 2 and stops,
            // leaving the "Reading" note to import 2.
            if (asked != importsAsked)
                return; // a newer import took its place
            newwin000->showNote("");
            if (wave) {
                tell(session::open(path)); // asks itself before dropping anything
                return;
            }
            // Whatever is held and unsaved is not dropped without asking; when it was asked
            // before the file was read, only again if something else came to be held since.
            if ((orSelectWave || session::timesHeldChanged() != heldWhenAsked) && !session::mayDropForImport())
                return;
            tell(session::holdImport(std::move(*opened)));
        });
    }).detach();
}

bool importing() { return importsReading > 0; }

std::string excerptTooltip()
{
    const Held& held = session::held();
    if (held.source != Source::ImportedFile)
        return {};
    // Starts with a line break because it is appended to the label's own text.
    std::string text = "\nfrom " + held.format.description();
    if (held.clipped > 0)
        text += "\n" + std::to_string(held.clipped) + (held.clipped == 1 ? " sample" : " samples") + " clipped at full scale";
    return text;
}

void installImporting()
{
    session::listenToRefusals("importing", [] {
        // The name is fetched at each refusal, so the note speaks of the latest refused file.
        newwin000->showNote("Ctrl+I imports " + baseName(session::refusedWave()) + ": any format, rate and channels");
    });
}
