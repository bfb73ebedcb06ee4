/*
 * Loads through the window's own button with a prepared dialog answer, or hands a copy of samples
 * to loadRecording.
 */
#include "commands/open.h"

#include "procs/proc_common.h"
#include "state/analysis_state.h"
#include "toolkit/ws.h"
#include "window/newwin000.h"

#include <algorithm>

void pressSelectWave(const std::optional<std::string>& chosen)
{
    // The prepared answer serves this one press; the previous one is put back afterwards.
    WSCfileSelectAnswer previous = WSGFsetFileSelectAnswer([chosen](const WSCfileSelect&) { return chosen; });
    newvbtn_000->execProcedure(WSEV_ACTIVATE);
    WSGFsetFileSelectAnswer(std::move(previous));
}

void loadSamples(const std::string& name, const std::vector<int16_t>& samples)
{
    // Samples past kMaxSamples are dropped from the end.
    const std::size_t count = std::min(samples.size(), std::size_t(kMaxSamples));
    auto* held = new int16_t[count];
    std::copy_n(samples.begin(), count, held);
    loadRecording(held, int32_t(count), kSampleRate, name.c_str());
}
