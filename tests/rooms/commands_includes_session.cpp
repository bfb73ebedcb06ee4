// Built only by the rooms test, which expects it to fail: the commands room may not reach the
// session room above it, which owns what is held and calls the commands.
#include "session/session.h"
