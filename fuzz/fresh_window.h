// The fuzz targets that drive the window: the application is started once, off-screen, and every
// input gets a freshly built window and analysis state, so each run depends on its input alone.
#pragma once

#include "toolkit/ws.h"
#include "window/app_setup.h"
#include "window/fresh_window.h"

#include <cstdlib>

inline void startApplicationOffscreen(int* argc, char*** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // "play" lines find no sound server, never the user's.
    setenv("PULSE_SERVER", "unix:/nonexistent/qelm-fuzz-has-no-sound-server", 1);
    setUpApplication();
    WSGFstartApplication(*argc, *argv);
    // libFuzzer leaves with exit(0) only when all went well (failures use _Exit). By then Qt's own
    // statics made during the runs may be gone before the window could be taken down in order, so
    // the process ends here; leaks are checked after every input, not at exit.
    std::atexit([] { std::_Exit(0); });
}
