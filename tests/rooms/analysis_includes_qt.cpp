// Built only by the rooms test, which expects it to fail: numeric code has no Qt to include.
#include <QString>
