// Slider let go: the segment at the new position, analysed, and both maps redrawn.
#include "procs/procedures.h"

#include "procs/proc_common.h"
#include "state/analysis_state.h"

void sli1act_ep(WSCbase* object)
{
    if (!siii || !seliii)
        return;
    auto* slider = WSGFcast<WSCvslider>(object);
    if (!slider)
        return;
    const long p = parseDecimal(slider->getProperty(WSNvalue).getString(), 0);
    if (selsize > maxsize)
        return;
    copySegmentAt(p);
    refreshMaps(analyseSegment());
}

static WSCfunctionRegister op("sli1act_ep", sli1act_ep);
