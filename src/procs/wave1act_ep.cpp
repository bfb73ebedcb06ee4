// "select WAVE": choose a file, read it, and bring every view up to date; a refused file changes nothing.
#include "procs/procedures.h"

#include "procs/dialogs.h"
#include "procs/proc_common.h"
#include "state/analysis_state.h"
#include "state/private_heap.h"
#include "state/wave_reader.h"

namespace {

void destroyHeap()
{
    heapDestroy(m_hHeap);
    m_hHeap = nullptr;
}

} // namespace

void wave1act_ep(WSCbase* object)
{
    m_hHeap = heapCreate();

    const DialogPlace place = dialogPlaceBeside(object);
    WSCfileSelect* fileSelect = WSGIappFileSelect();
    placeDialog(fileSelect, place);
    if (fileSelect->popup() != 1) {
        destroyHeap();
        return;
    }
    const std::string path = fileSelect->getFileName();
    const WSCstring name = fileSelect->getProperty(WSNfileName);

    WaveReadResult wave = readWaveFile(path.c_str());
    destroyHeap();
    if (!wave.accepted()) {
        showMessageAt(place, wave.message);
        return;
    }
    if (wave.cut)
        showMessageAt(place, "Sorry, this program cut data");

    replaceRecording(wave.samples.release(), int32_t(wave.count), wave.sampleFreq);
    setLabelText("newvlab_000", name.getString());
    setLabelText("newvlab_005", "44100Hz");
    setLabelText("newvlab_011", "16bitsPerSamp");
    setLabelText("newvlab_012", decimalText(maxsize).c_str());
    setLabelText("newvlab_013", "0");

    releaseSegment();
    selsize = 1024;
    if (WSCbase* selector = findWidget(WSCcomboBox::kClassName, "newcomb_000"))
        selsize = int32_t(parseDecimal(selector->getProperty(WSNlabelString).getString(), selsize));
    selFreqSize = 64;
    if (WSCbase* selector = findWidget(WSCcomboBox::kClassName, "newcomb_001"))
        selFreqSize = int32_t(parseDecimal(selector->getProperty(WSNlabelString).getString(), selFreqSize));
    if (selsize <= maxsize)
        makeSegmentAtStart();

    const int16_t peak = recordingPeak();
    redrawWaveView("newvdra_001", mdev, siii, maxsize, peak);
    if (seliii) {
        redrawWaveView("newvdra_002", mdev2, seliii, selsize, peak);
        remakeAnalysisArrays(selFreqSize);
        refreshMaps(analyseSegment());
    }
    resetSlider(WSEV_EXPOSE);
}

static WSCfunctionRegister op("wave1act_ep", wave1act_ep);
