// Segment-size selector: a new segment length, and the analysis restarts at position 0.
#include "procs/procedures.h"

#include "procs/proc_common.h"
#include "state/analysis_state.h"

void combo1act_ep(WSCbase*)
{
    if (!siii)
        return;
    releaseSegment();
    selsize = 1024;
    if (WSCbase* selector = findWidget(WSCcomboBox::kClassName, "newcomb_000"))
        selsize = int32_t(parseDecimal(selector->getProperty(WSNlabelString).getString(), selsize));
    restartAtNewSizes();
}

static WSCfunctionRegister op("combo1act_ep", combo1act_ep);
