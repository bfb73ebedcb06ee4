/*
 * Nests an event loop that a 5 ms timer quits once busy() turns false; other events are handled
 * meanwhile.
 */
#include "audio/event_wait.h"

#include <QEventLoop>
#include <QTimer>

namespace sound {

void runEventLoopWhile(const std::function<bool()>& busy)
{
    if (!busy())
        return;
    QEventLoop loop;
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, [&] {
        if (!busy())
            loop.quit();
    });
    check.start(5);
    loop.exec();
}

} // namespace sound
