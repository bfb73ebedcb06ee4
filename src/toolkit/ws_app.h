// The application: set-up, init handlers, font and cursor tables, colours, and the event loop.
#pragma once

#include "toolkit/ws_device.h"

#include <cstddef>
#include <string>
#include <functional>
#include <vector>

using WSDinitHandler = void (*)();

class WSDappDev {
public:
    // Handlers run once, in the order they were set, when the application starts.
    static void setInitHandler(WSDinitHandler handler);
    static const std::vector<WSDinitHandler>& initHandlers();
    void setInstanceName(const char* name) { instanceName_ = name ? name : ""; }
    const char* getInstanceName() const { return instanceName_.c_str(); }
    // The name people see: message box titles, and the window class that docks group windows by.
    void setDisplayName(const char* name) { displayName_ = name ? name : ""; }
    const char* getDisplayName() const { return displayName_.c_str(); }

private:
    std::string instanceName_;
    std::string displayName_;
};

WSDappDev* WSGIappDev();

class WSClocaleSet {
public:
    // Texts are kept as the bytes they are and shown as UTF-8 whatever the code; it is recorded only.
    void setDefaultEncoding(int code) { encoding_ = code; }
    int getDefaultEncoding() const { return encoding_; }

private:
    int encoding_ = 0;
};

WSClocaleSet* WSGIappLocaleSet();

class WSCcolorSet {
public:
    // "#rrggbb" gives 0xRRGGBB; other names give a colour of the toolkit's own (black when unknown).
    WSCcolorNo getColorNo(const char* name) const;
};

WSCcolorSet* WSGIappColorSet();

void WSGFdeviceInitialize();

// Font specifications "height,...,face": the height becomes a pixel size of the toolkit's sans font.
void WSGFloadFontData(const char* const* table, std::size_t entries);
template <std::size_t N>
void WSGFloadFontData(const char* const (&table)[N]) { WSGFloadFontData(table, N); }
// Cursor specifications "number   name"; every cursor is the arrow.
void WSGFloadMouseCursorData(const char* const* table, std::size_t entries);
template <std::size_t N>
void WSGFloadMouseCursorData(const char* const (&table)[N]) { WSGFloadMouseCursorData(table, N); }
// What the loaders were given, for checks.
const std::vector<const char*>& WSGFloadedFontData();
const std::vector<const char*>& WSGFloadedMouseCursorData();

// Starts the application (once) and runs the init handlers; needs no event loop.
void WSGFstartApplication(int& argc, char** argv);
// Runs the event loop until the last window closes; returns the exit status.
int WSGFmainLoop();
// Runs work on a thread of its own and returns when it has ended; meanwhile the window goes on
// painting and its timers run, while the user's input waits. For work that touches files, which
// the window's thread never does itself.
void WSGFwaitAside(std::function<void()> work);
// Hands work from any thread to the window's thread, to be done there in turn; once the application
// has ended, the work is dropped (destroyed on the calling thread).
void WSGFpostToWindow(std::function<void()> work);
// Closes the application: every widget, then Qt itself, before static destruction begins.
void WSGFendApplication();
