// Steps that several event procedures share: widget lookup, the redraw of a view, the refresh of
// the maps, the slider's position and its reset.
#pragma once

#include "analysis/analysis_core.h"
#include "toolkit/ws.h"

#include <cstdint>
#include <string>

class WSDmwindowDev;

// The widget of that class and instance name, or null.
WSCbase* findWidget(const char* className, const char* instanceName);

// Numbers travel as "%ld" text.
std::string decimalText(long value);
// The number at the start of text, or fallback when it does not start with one.
long parseDecimal(const char* text, long fallback);

// Sets a label's text, if the label is there.
void setLabelText(const char* instanceName, const char* text);

// Makes the view's device with the area's size if it does not exist yet.
void ensureDevice(WSDmwindowDev*& device, WSCvdrawingArea* area);

// Redraws a wave view (scale, then the samples) and exposes it.
void redrawWaveView(const char* instanceName, WSDmwindowDev*& device, const int16_t* samples, long count, int16_t peak);

// Redraws the power map, then the phase map, from the maps the analysis has just left.
void refreshMaps(MapSize size);
// The segment analysed and its maps drawn from what the analysis keeps, leaving resultPow and
// resultPhs to be settled when something reads them (settleMaps()).
void refreshMapsOnScreen();

// The slider's position, 0 before the window is built.
long sliderPosition();

// Slider range for the current recording and segment: maximum maxsize - selsize, value back to
// the minimum, drag interval a fiftieth of the range; then fires the given trigger.
void resetSlider(int trigger);

// The largest sample magnitude of the whole recording.
int16_t recordingPeak();

// What the drawing areas' init and expose procedures do; map views draw the map scale.
void initView(WSCbase* object, WSDmwindowDev*& device, bool mapView);
void exposeView(WSCbase* object, WSDmwindowDev* device);

// The common start of the slider's procedures: with a recording and a segment, copies the segment
// at the slider's position and gives that position; otherwise false, and nothing is done.
bool copySegmentAtSlider(WSCbase* object, long& position);

// Moves the position one sample back (-1) or forward (+1), within 0 and the slider's maximum, and
// brings the segment, label, segment view, maps and slider up to date.
void stepPosition(int step);

// After a selector has set the sizes: the segment at position 0, its view, new arrays, the
// analysis, both maps, then the slider reset with its value-change trigger.
void restartAtNewSizes();

// What a load does once the samples are read: they become the recording (taken over: made with
// new[]), named name on the file-name label; the labels, the segment at position 0 with the sizes
// the selectors show, both wave views, the analysis, both maps and the slider follow.
void loadRecording(int16_t* samples, int32_t count, int32_t frequency, const char* name);
