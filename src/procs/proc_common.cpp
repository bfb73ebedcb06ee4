/*
 * Carries a change of recording, segment or slider position through to the screen. Each view is
 * drawn into a device made on first use, and an expose then copies that picture to the window. The
 * recording, the segment and their sizes are shared globals, so order matters: a segment is copied
 * before it is drawn or analysed, and analysed before the maps are redrawn. Widgets are looked up
 * by instance name at each use.
 */
#include "procs/proc_common.h"

#include "analysis/fft.h"
#include "draw/cmnDraw.h"
#include "state/analysis_state.h"

#include <cstdio>

WSCbase* findWidget(const char* className, const char* instanceName)
{
    return WSGIappObjectList()->getInstance(className, instanceName);
}

std::string decimalText(long value)
{
    // The longest 64-bit value takes 21 bytes: a sign, 19 digits and the terminator.
    char text[32];
    std::snprintf(text, sizeof text, "%ld", value);
    return text;
}

long parseDecimal(const char* text, long fallback)
{
    long value = fallback;
    // Without a number sscanf stores nothing, so value keeps the fallback: "512 x" gives 512, "x"
    // the fallback.
    std::sscanf(text, "%ld", &value);
    return value;
}

void setLabelText(const char* instanceName, const char* text)
{
    if (WSCbase* label = findWidget(WSCvlabel::kClassName, instanceName))
        label->setPropertyV(WSNlabelString, text);
}

void ensureDevice(WSDmwindowDev*& device, WSCvdrawingArea* area)
{
    // An existing device is kept, so the picture stays at the size the area had when it was made.
    if (device)
        return;
    device = WSDmwindowDev::getNewInstance();
    device->createImage(static_cast<unsigned short>(area->getProperty(WSNwidth)),
                        static_cast<unsigned short>(area->getProperty(WSNheight)));
}

void redrawWaveView(const char* instanceName, WSDmwindowDev*& device, const int16_t* samples, long count, int16_t peak)
{
    WSCbase* found = findWidget(WSCvdrawingArea::kClassName, instanceName);
    if (auto* area = WSGFcast<WSCvdrawingArea>(found)) {
        ensureDevice(device, area);
        // The scale goes first, so that the samples are drawn over it.
        drawScale(area, device);
        drawWave(area, device, samples, count, peak);
    }
    // Drawing has only changed the device; the expose brings it to the window.
    if (found)
        found->execProcedure(WSEV_EXPOSE);
}

namespace {

void redrawMapView(const char* instanceName, WSDmwindowDev*& device, const MapRing& map)
{
    WSCbase* found = findWidget(WSCvdrawingArea::kClassName, instanceName);
    if (auto* area = WSGFcast<WSCvdrawingArea>(found)) {
        ensureDevice(device, area);
        drawScaleTimeFreq(area, device, sampleFreq);
        drawTimeFreq(area, device, map.values, map.frames, map.bins, map.origin, map.factor);
    }
    if (found)
        found->execProcedure(WSEV_EXPOSE);
}

} // namespace

void refreshMaps(MapSize size)
{
    // A map that is switched off is neither redrawn nor exposed.
    if (power)
        redrawMapView("newvdra_000", mdev3, {resultPow, size.frames, size.bins, 0, 1.0});
    if (phase)
        redrawMapView("newvdra_003", mdev4, {resultPhs, size.frames, size.bins, 0, 1.0});
}

void refreshMapsOnScreen()
{
    // Has to run before the rings are fetched, since they describe what this analysis leaves.
    analyseSegmentForScreen();
    if (power)
        redrawMapView("newvdra_000", mdev3, powerMapRing());
    if (phase)
        redrawMapView("newvdra_003", mdev4, phaseMapRing());
}

long sliderPosition()
{
    WSCbase* slider = findWidget(WSCvslider::kClassName, "newvsli_000");
    return slider ? parseDecimal(slider->getProperty(WSNvalue).getString(), 0) : 0;
}

void resetSlider(int trigger)
{
    auto* slider = WSGFcast<WSCvslider>(findWidget(WSCvslider::kClassName, "newvsli_000"));
    if (!slider)
        return;
    const WSCstring minimum = slider->getProperty(WSNminimum);
    // The last position at which a whole segment still fits: 22050 samples and a segment of 1024
    // give 21026, and a drag interval of 420.
    const long range = long(maxsize) - selsize;
    slider->setPropertyV(WSNmaximum, decimalText(range).c_str());
    slider->setPropertyV(WSNvalue, minimum.getString());
    slider->setPropertyV(WSNdragInterval, decimalText(range / 50).c_str());
    // Fired last, so that the procedure it runs reads the new range and value.
    slider->execProcedure(trigger);
}

int16_t recordingPeak()
{
    // Both wave views are given this peak, so a segment is drawn against the whole recording and
    // not against its own maximum.
    return findMax(siii, maxsize);
}

void initView(WSCbase* object, WSDmwindowDev*& device, bool mapView)
{
    if (auto* area = WSGFcast<WSCvdrawingArea>(object)) {
        // A repeated init leaves an existing picture alone and only exposes it.
        if (!device) {
            ensureDevice(device, area);
            if (mapView)
                drawScaleTimeFreq(area, device, sampleFreq);
            else
                drawScale(area, device);
        }
    }
    object->execProcedure(WSEV_EXPOSE);
}

void exposeView(WSCbase* object, WSDmwindowDev* device)
{
    if (!WSGFcast<WSCvdrawingArea>(object))
        return;
    WSDdev* window = object->getdev();
    // Before the view's init or first redraw there is no picture to copy.
    if (!device)
        return;
    unsigned short width = 0, height = 0;
    device->getGeometry(width, height);
    device->copyToDevice(window, 0, 0, width, height, 0, 0);
}

bool copySegmentAtSlider(WSCbase* object, long& position)
{
    if (!siii || !seliii)
        return false;
    auto* slider = WSGFcast<WSCvslider>(object);
    if (!slider)
        return false;
    position = parseDecimal(slider->getProperty(WSNvalue).getString(), 0);
    // A segment longer than the recording cannot be copied. position is already set here, so
    // callers must go by the returned value.
    if (selsize > maxsize)
        return false;
    copySegmentAt(position);
    return true;
}

void stepPosition(int step)
{
    if (!siii || !seliii)
        return;
    auto* slider = WSGFcast<WSCvslider>(findWidget(WSCvslider::kClassName, "newvsli_000"));
    if (!slider)
        return;
    const long maximum = parseDecimal(slider->getProperty(WSNmaximum).getString(), 0);
    const long old = parseDecimal(slider->getProperty(WSNvalue).getString(), 0);
    if (selsize > maxsize)
        return;
    long p = old + step;
    // Each limit is tested only in the direction of the step: from 0, a step of -1 stays at 0, and
    // everything below is still redrawn.
    if (step < 0 && p < 0)
        p = 0;
    if (step > 0 && p > maximum)
        p = maximum;
    // Fills the segment that the view and the analysis below read.
    copySegmentAt(p);
    const int16_t peak = recordingPeak();
    setLabelText("newvlab_013", decimalText(p).c_str());
    redrawWaveView("newvdra_002", mdev2, seliii, selsize, peak);
    refreshMaps(analyseSegment());
    slider->setPropertyV(WSNvalue, decimalText(p).c_str());
    // An expose is enough here, as the segment, label and maps already match the new position.
    slider->execProcedure(WSEV_EXPOSE);
}

void restartAtNewSizes()
{
    // The selectors release the old segment before calling this. If the new length does not fit,
    // none is made, and the test of seliii below skips the view and the analysis.
    if (selsize <= maxsize)
        makeSegmentAtStart();
    const int16_t peak = recordingPeak();
    if (seliii) {
        redrawWaveView("newvdra_002", mdev2, seliii, selsize, peak);
        remakeAnalysisArrays(selsize);
        refreshMaps(analyseSegment());
    }
    resetSlider(WSEV_VALUE_CHANGE);
}

void loadRecording(int16_t* samples, int32_t count, int32_t frequency, const char* name)
{
    // Comes first, because the labels, the segment and the peak below all depend on the new
    // recording and its maxsize.
    replaceRecording(samples, count, frequency);
    setLabelText("newvlab_000", name);
    setLabelText("newvlab_005", "44100Hz");
    setLabelText("newvlab_011", "16bitsPerSamp");
    setLabelText("newvlab_012", decimalText(maxsize).c_str());
    setLabelText("newvlab_013", "0");

    releaseSegment();
    // 1024, and 64 below, hold when a selector is missing or its text does not start with a
    // number.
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
    // The segment is already drawn and analysed, so the slider is only exposed, where
    // restartAtNewSizes() fires its value change.
    resetSlider(WSEV_EXPOSE);
}
