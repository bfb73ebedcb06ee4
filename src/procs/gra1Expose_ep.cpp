// Whole-wave view: copies the picture to the screen.
#include "procs/procedures.h"

#include "procs/proc_common.h"
#include "state/analysis_state.h"

void gra1Expose_ep(WSCbase* object)
{
    exposeView(object, mdev);
}

static WSCfunctionRegister op("gra1Expose_ep", gra1Expose_ep);
