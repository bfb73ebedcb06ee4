// The four views, one row each: everything that handles a view by widget, picture, snapshot file or
// map (the builder, save and copy, the snapshot, the readouts, the tests) reads it from here.
#pragma once

#include "toolkit/ws.h"

enum class ViewShows { WholeWave, SegmentWave, PowerMap, PhaseMap };

struct ProcedureBinding {
    const char* name; // the procedure's name on the widget
    WSCprocedureFunction function;
    const char* functionName;
};

struct View {
    const char* instanceName;
    ViewShows shows;
    const char* description;  // what it shows, for tooltips and screen readers
    const char* shortName;    // as notes name it: "power map"
    WSCvdrawingArea** area;   // the built widget; null before the window is built
    WSDmwindowDev** device;   // its picture, as its snapshot file holds it; null until made
    const char* snapshotFile;
    double** map;             // the map a map view draws; null for a wave view
    ProcedureBinding init, expose;
    short x, y;
    unsigned short width, height;
};

// Whole wave, segment, power map, phase map: the snapshot's order.
extern const View kViews[4];

// The row of the view whose widget is area, or whose instance name is given; null for none.
const View* viewOf(const WSCbase* area);
const View* viewNamed(const char* instanceName);
