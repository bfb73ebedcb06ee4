// "forw": one sample towards the end of the recording.
#include "procs/procedures.h"

#include "procs/proc_common.h"

void btn2act_ep(WSCbase*)
{
    stepPosition(+1);
}

static WSCfunctionRegister op("btn2act_ep", btn2act_ep);
