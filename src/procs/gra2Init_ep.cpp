// Segment view: its device is made once, with the empty scale, then shown.
#include "procs/procedures.h"

#include "procs/proc_common.h"
#include "state/analysis_state.h"

void gra2Init_ep(WSCbase* object)
{
    initView(object, mdev2, false);
}

static WSCfunctionRegister op("gra2Init_ep", gra2Init_ep);
