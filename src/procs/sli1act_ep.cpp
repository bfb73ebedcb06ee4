// Slider let go: the segment at the new position, analysed, and both maps redrawn.
#include "procs/procedures.h"

#include "procs/proc_common.h"

void sli1act_ep(WSCbase* object)
{
    long p = 0;
    if (!copySegmentAtSlider(object, p))
        return;
    refreshMaps(analyseSegment());
}

static WSCfunctionRegister op("sli1act_ep", sli1act_ep);
