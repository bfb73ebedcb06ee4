// Whole-wave view: its device is made once, with the empty scale, then shown.
#include "procs/procedures.h"

#include "procs/proc_common.h"
#include "state/analysis_state.h"

void gra1Init_ep(WSCbase* object)
{
    initView(object, mdev, false);
}

static WSCfunctionRegister op("gra1Init_ep", gra1Init_ep);
