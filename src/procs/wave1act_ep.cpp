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

    // Read on a thread of its own, into this procedure's heap: the window's thread touches no file.
    WaveReadResult wave;
    WSGFwaitAside([&wave, &path, heap = m_hHeap] { wave = readWaveFile(path.c_str(), heap); });
    destroyHeap();
    if (!wave.accepted()) {
        showMessageAt(place, wave.message);
        return;
    }
    if (wave.cut)
        showMessageAt(place, "Sorry, this program cut data");

    loadRecording(wave.samples.release(), int32_t(wave.count), wave.sampleFreq, name.getString());
}

static WSCfunctionRegister op("wave1act_ep", wave1act_ep);
