// Segment view: copies the picture to the screen.
#include "procs/procedures.h"

#include "procs/proc_common.h"
#include "state/analysis_state.h"

void gra2Expose_ep(WSCbase* object)
{
    exposeView(object, mdev2);
}

static WSCfunctionRegister op("gra2Expose_ep", gra2Expose_ep);
