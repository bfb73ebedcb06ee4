// Everything the application uses of the toolkit: a small layer on Qt Widgets that keeps the names
// the window's builder and its event procedures were written against.
//   WSC...    widget classes (WSCvbtn a button, WSCvslider the slider, WSCvdrawingArea a view)
//   WSN...    property names, read and set as text (WSNlabelString, WSNx, WSNwidth)
//   WSG...    the toolkit's global functions and instances (WSGIappFileSelect, WSGFmainLoop)
//   WSEV_...  the triggers a procedure runs on (WSEV_ACTIVATE, WSEV_EXPOSE)
//   WSD...    pixel devices: WSDmwindowDev a picture in memory, WSDwindowDev the screen's
// The event procedures (procs/*_ep.cpp, one a file) are named after the widget and trigger they
// serve. The widgets keep the builder's instance names: newvbtn_000 is "select WAVE" (newvbtn_001
// and newvbtn_002 "back" and "forw"),
// newvsli_000 the slider, newcomb_000 and newcomb_001 the segment and frame selectors,
// newvlab_0NN the labels, and the views newvdra_001 (whole wave), newvdra_002 (segment),
// newvdra_000 (power map) and newvdra_003 (phase map).
#pragma once

#include "toolkit/ws_app.h"
#include "toolkit/ws_base.h"
#include "toolkit/ws_device.h"
#include "toolkit/ws_dialogs.h"
#include "toolkit/ws_quit.h"
#include "toolkit/ws_widgets.h"
