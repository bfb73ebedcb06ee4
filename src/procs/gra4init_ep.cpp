// Phase map: its device is made once, with the empty map scale, then shown.
#include "procs/procedures.h"

#include "procs/proc_common.h"
#include "state/analysis_state.h"

void gra4init_ep(WSCbase* object)
{
    initView(object, mdev4, true);
}

static WSCfunctionRegister op("gra4init_ep", gra4init_ep);
