// Phase map: copies the picture to the screen.
#include "procs/procedures.h"

#include "procs/proc_common.h"
#include "state/analysis_state.h"

void gra4expose_ep(WSCbase* object)
{
    exposeView(object, mdev4);
}

static WSCfunctionRegister op("gra4expose_ep", gra4expose_ep);
