/*
 * Chooses the on-screen hints from the recording and segment held now, keeping no state.
 */
#include "commands/notes.h"

#include "commands/levels.h"
#include "state/analysis_state.h"

std::string wholeViewNote()
{
    return siii ? std::string() : "Open a file (Ctrl+O), drop one here, or record (Ctrl+R)";
}

std::string quietNote()
{
    if (!siii)
        return {};
    // A peak of 327 gives -40.02 and is warned about, 328 gives -39.99 and is not; pure silence
    // gives "-inf" and is.
    const double peak = recordingLevels().peakDbfs;
    return peak < kQuietBelowDbfs ? "very quiet: peak " + dbText(peak) + " dBFS; the views are scaled to the peak" : std::string();
}

std::string whyNoSegment()
{
    if (!siii)
        return "open a file (Ctrl+O) or record one (Ctrl+R)";
    if (seliii)
        return {};
    return std::to_string(maxsize) + " samples are shorter than the " + std::to_string(selsize) +
           "-sample segment; choose a shorter segment";
}
