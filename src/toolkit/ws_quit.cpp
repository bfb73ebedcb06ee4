/*
 * Turns SIGTERM, SIGINT and a window destroyed from outside into an ordinary end of the Qt event
 * loops. A signal takes the long way, since little may be done inside a handler: one byte goes
 * into a pipe, and a notifier on the GUI thread reads it and quits. The native event filter
 * already runs in that thread and quits directly. Both set-up functions hang their objects on the
 * application's instance, so it must exist first.
 */
#include "toolkit/ws_quit.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QSocketNotifier>
#include <QWidget>

#include <atomic>
#include <csignal>
#include <cstdint>
#include <fcntl.h>
#include <unistd.h>

namespace {

std::atomic<bool> quitRequested{false};
// Read end, then write end; -1 until WSGFquitOnSignals() has made the pipe.
int signalPipe[2] = {-1, -1};

void quitEverywhere()
{
    quitRequested = true;
    QCoreApplication::exit(0); // every running event loop of the GUI thread returns
}

// A signal handler may only write a byte; the GUI thread reads it and quits.
void onSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &byte, 1);
}

// X11's DestroyNotify, as the xcb platform hands it over (its layout is the protocol's).
struct DestroyNotify {
    uint8_t responseType;
    uint8_t pad;
    uint16_t sequence;
    uint32_t event;
    uint32_t window;
};
constexpr uint8_t kDestroyNotify = 17;

class DestroyedWindowFilter : public QAbstractNativeEventFilter {
public:
    explicit DestroyedWindowFilter(QWidget* window) : window_(window) {}

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override
    {
        if (type != "xcb_generic_event_t" || !window_)
            return false;
        const auto* event = static_cast<const DestroyNotify*>(message);
        // The top bit only marks an event sent by another client: 145 & 0x7f is 17 as well.
        if ((event->responseType & 0x7f) == kDestroyNotify && event->window == uint32_t(window_->winId()))
            quitEverywhere();
        return false;
    }

private:
    QWidget* window_;
};

} // namespace

void WSGFquitOnSignals()
{
    // A second call finds the read end open and leaves everything as it is.
    if (signalPipe[0] >= 0 || ::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, [] {
        char bytes[16];
        // Empties the pipe, so several signals make one quit; being non-blocking, the read fails
        // once nothing is left.
        while (::read(signalPipe[0], bytes, sizeof bytes) > 0) {
        }
        quitEverywhere();
    });
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
}

void WSGFquitWhenDestroyed(QWidget* window)
{
    auto* filter = new DestroyedWindowFilter(window);
    QCoreApplication::instance()->installNativeEventFilter(filter);
    // Qt does not own native event filters, so this one is deleted along with the application.
    QObject::connect(QCoreApplication::instance(), &QObject::destroyed, [filter] { delete filter; });
}

bool WSGFquitRequested() { return quitRequested; }
