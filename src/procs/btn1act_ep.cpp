// "back": one sample towards the start of the recording.
#include "procs/procedures.h"

#include "procs/proc_common.h"

void btn1act_ep(WSCbase*)
{
    stepPosition(-1);
}

static WSCfunctionRegister op("btn1act_ep", btn1act_ep);
