/*
 * Destroys the widgets before the view pictures and analysis state, then runs the window builder
 * that start-up uses.
 */
#include "window/fresh_window.h"

#include "state/analysis_state.h"
#include "toolkit/ws.h"
#include "window/newwin000.h"
#include "window/views.h"

void buildFreshWindow()
{
    WSGIappObjectList()->destroyAll();
    for (const View& view : kViews) {
        delete *view.device;
        *view.device = nullptr;
    }
    resetAnalysisState();
    _create_win_newwin000();
}
