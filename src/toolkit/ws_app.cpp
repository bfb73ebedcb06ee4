#include "toolkit/ws_app.h"

#include "toolkit/ws_base.h"
#include "toolkit/ws_qt.h"

#include <QApplication>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

std::vector<WSDinitHandler>& handlers()
{
    static std::vector<WSDinitHandler> list;
    return list;
}

std::vector<const char*>& fontTable()
{
    static std::vector<const char*> table;
    return table;
}

std::vector<const char*>& cursorTable()
{
    static std::vector<const char*> table;
    return table;
}

// Held by a plain pointer and deleted only by WSGFendApplication: when the display goes away,
// Qt calls exit() from inside the event loop, and an application taken down by the exit handlers
// there would crash the process instead of ending it.
QApplication*& application()
{
    static QApplication* app = nullptr;
    return app;
}

// Held while a thread posts to the application and while the application is taken from the
// threads' reach, so that nothing is posted to an application on its way out.
std::mutex& postingMutex()
{
    static std::mutex mutex;
    return mutex;
}

// The tables name faces of other systems: a sans face of this machine's stands in. Asking for the
// family by name, with a sans-serif hint for the fallback, spares enumerating every font.
QFont sansFont(int pixelSize)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(pixelSize);
    return font;
}

} // namespace

void WSDappDev::setInitHandler(WSDinitHandler handler)
{
    handlers().push_back(handler);
}

const std::vector<WSDinitHandler>& WSDappDev::initHandlers()
{
    return handlers();
}

WSDappDev* WSGIappDev()
{
    static WSDappDev dev;
    return &dev;
}

WSClocaleSet* WSGIappLocaleSet()
{
    static WSClocaleSet locale;
    return &locale;
}

WSCcolorNo WSCcolorSet::getColorNo(const char* name) const
{
    if (name && name[0] == '#' && std::strlen(name) == 7) {
        char* end = nullptr;
        const unsigned long value = std::strtoul(name + 1, &end, 16);
        if (end && *end == '\0')
            return value;
    }
    return 0x000000;
}

WSCcolorSet* WSGIappColorSet()
{
    static WSCcolorSet set;
    return &set;
}

void WSGFdeviceInitialize()
{
    // Widgets draw with Qt; our pixel devices need no set-up.
}

void WSGFloadFontData(const char* const* table, std::size_t entries)
{
    fontTable().assign(table, table + entries);
}

void WSGFloadMouseCursorData(const char* const* table, std::size_t entries)
{
    cursorTable().assign(table, table + entries);
}

const std::vector<const char*>& WSGFloadedFontData() { return fontTable(); }
const std::vector<const char*>& WSGFloadedMouseCursorData() { return cursorTable(); }

bool WSGFfontOfTableEntry(long index, QFont& font)
{
    if (index < 0 || std::size_t(index) >= fontTable().size() || !fontTable()[index])
        return false;
    const int height = std::atoi(fontTable()[index]);
    if (height <= 0)
        return false;
    font = sansFont(height);
    return true;
}

void WSGFstartApplication(int& argc, char** argv)
{
    if (application())
        return;
    application() = new QApplication(argc, argv);
    if (*WSGIappDev()->getDisplayName())
        QApplication::setApplicationName(QString::fromUtf8(WSGIappDev()->getDisplayName()));
    QApplication::setFont(sansFont(12));
    for (WSDinitHandler handler : handlers())
        handler();
}

void WSGFpostToWindow(std::function<void()> work)
{
    const std::lock_guard lock(postingMutex());
    if (application())
        QMetaObject::invokeMethod(application(), std::move(work), Qt::QueuedConnection);
}

void WSGFwaitAside(std::function<void()> work)
{
    // The end is told from this thread: once the loop below sees it, the helper has nothing left
    // to do with the caller's things or with Qt, and the caller may even end the program.
    const auto ended = std::make_shared<bool>(false);
    std::thread([work = std::move(work), ended]() mutable {
        work();
        work = nullptr;
        WSGFpostToWindow([ended] { *ended = true; });
    }).detach();
    while (!*ended)
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::WaitForMoreEvents);
}

int WSGFmainLoop()
{
    return QApplication::exec();
}

namespace {

bool anyQtPoolThreadLeft()
{
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", error)) {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        if (std::getline(comm, name) && name == "Thread (pooled)")
            return true;
    }
    return false;
}

} // namespace

void WSGFendApplication()
{
    WSGIappObjectList()->destroyAll();
    QApplication* app = nullptr;
    {
        const std::lock_guard lock(postingMutex());
        app = std::exchange(application(), nullptr); // from here on, nothing more is posted to it
    }
    delete app; // joins the threads of Qt's pool, among which its painting splits large fills
    // A joined pool thread still frees its thread data as it ends: the program waits for that, so that
    // it never ends with Qt's memory half given back (the leak checker sees it as lost).
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    while (anyQtPoolThreadLeft() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}
