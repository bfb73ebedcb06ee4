// Power map: its device is made once, with the empty map scale, then shown.
#include "procs/procedures.h"

#include "procs/proc_common.h"
#include "state/analysis_state.h"

void gra3init_ep(WSCbase* object)
{
    initView(object, mdev3, true);
}

static WSCfunctionRegister op("gra3init_ep", gra3init_ep);
