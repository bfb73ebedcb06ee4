// Built only by the rooms test, which expects it to fail: importing reads files without Qt.
#include <QString>
