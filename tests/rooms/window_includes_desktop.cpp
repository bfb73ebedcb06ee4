// Built only by the rooms test, which expects it to fail: the window room may not reach the
// desktop room above it.
#include "desktop/desktop.h"
