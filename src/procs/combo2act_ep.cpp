// Frame-length selector: a new frame length, and the analysis restarts at position 0.
// The segment length goes back to 1024, and the segment-size selector shows it, so the window never
// shows a length that is not the one analysed.
#include "procs/procedures.h"

#include "procs/proc_common.h"
#include "state/analysis_state.h"

void combo2act_ep(WSCbase*)
{
    if (!siii)
        return;
    releaseSegment();
    selsize = 1024;
    if (WSCbase* selector = findWidget(WSCcomboBox::kClassName, "newcomb_000"))
        selector->setPropertyV(WSNlabelString, decimalText(selsize).c_str());
    if (WSCbase* selector = findWidget(WSCcomboBox::kClassName, "newcomb_001"))
        selFreqSize = int32_t(parseDecimal(selector->getProperty(WSNlabelString).getString(), selFreqSize));
    restartAtNewSizes();
}

static WSCfunctionRegister op("combo2act_ep", combo2act_ep);
