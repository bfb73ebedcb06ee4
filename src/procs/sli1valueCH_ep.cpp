// Slider moved: the segment at the new position, the position label and the segment view.
// The maps wait for the slider's activation.
#include "procs/procedures.h"

#include "procs/proc_common.h"
#include "state/analysis_state.h"

void sli1valueCH_ep(WSCbase* object)
{
    long p = 0;
    if (!copySegmentAtSlider(object, p))
        return;
    const int16_t peak = recordingPeak();
    setLabelText("newvlab_013", decimalText(p).c_str());
    redrawWaveView("newvdra_002", mdev2, seliii, selsize, peak);
}

static WSCfunctionRegister op("sli1valueCH_ep", sli1valueCH_ep);
