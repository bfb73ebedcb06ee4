// Everything the application uses of the toolkit.
#pragma once

#include "toolkit/ws_app.h"
#include "toolkit/ws_base.h"
#include "toolkit/ws_device.h"
#include "toolkit/ws_dialogs.h"
#include "toolkit/ws_quit.h"
#include "toolkit/ws_widgets.h"
