// Power map: copies the picture to the screen.
#include "procs/procedures.h"

#include "procs/proc_common.h"
#include "state/analysis_state.h"

void gra3expose_ep(WSCbase* object)
{
    exposeView(object, mdev3);
}

static WSCfunctionRegister op("gra3expose_ep", gra3expose_ep);
