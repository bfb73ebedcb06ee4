/*
 * Ties each view's drawing area, picture, map and procedures together in one constant table, with
 * two linear lookups into it. The rows hold the addresses of the global pointers, so they stay
 * right when a window is rebuilt or a picture remade.
 */
#include "window/views.h"

#include "procs/procedures.h"
#include "state/analysis_state.h"
#include "window/newwin000.h"

#include <cstring>

// The window builder picks rows by index, so their order is also the order in which the areas are
// made.
const View kViews[4] = {
    {"newvdra_001", ViewShows::WholeWave, "The whole recording", "whole-wave view", &newvdra_001, &mdev, "whole.png", nullptr,
     {"init_ep", gra1Init_ep, "gra1Init_ep"}, {"expose_ep", gra1Expose_ep, "gra1Expose_ep"}, 140, 10, 650, 100},
    {"newvdra_002", ViewShows::SegmentWave, "The segment", "segment view", &newvdra_002, &mdev2, "segment.png", nullptr,
     {"init2_ep", gra2Init_ep, "gra2Init_ep"}, {"expose2_ep", gra2Expose_ep, "gra2Expose_ep"}, 140, 135, 650, 100},
    {"newvdra_000", ViewShows::PowerMap, "Power of the segment over time and frequency", "power map", &newvdra_000, &mdev3, "power.png", &resultPow,
     {"init_ep", gra3init_ep, "gra3init_ep"}, {"expose_ep", gra3expose_ep, "gra3expose_ep"}, 10, 260, 388, 330},
    {"newvdra_003", ViewShows::PhaseMap, "Phase of the segment over time and frequency", "phase map", &newvdra_003, &mdev4, "phase.png", &resultPhs,
     {"init_ep", gra4init_ep, "gra4init_ep"}, {"expose_ep", gra4expose_ep, "gra4expose_ep"}, 402, 260, 388, 330},
};

const View* viewOf(const WSCbase* area)
{
    // Without the null check, a null area would match the first row before the window is built.
    for (const View& view : kViews)
        if (area && *view.area == area)
            return &view;
    return nullptr;
}

const View* viewNamed(const char* instanceName)
{
    for (const View& view : kViews)
        if (std::strcmp(view.instanceName, instanceName) == 0)
            return &view;
    return nullptr;
}
