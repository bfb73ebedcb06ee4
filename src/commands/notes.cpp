#include "commands/notes.h"

#include "commands/levels.h"
#include "state/analysis_state.h"

std::string wholeViewNote()
{
    if (!siii)
        return "Open a file (Ctrl+O), drop one here, or record (Ctrl+R)";
    const double peak = recordingLevels().peakDbfs;
    if (peak < kQuietBelowDbfs)
        return "very quiet: peak " + dbText(peak) + " dBFS; the views are scaled to the peak";
    return {};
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
