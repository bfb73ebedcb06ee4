#include "app/command_line.h"
#include "batch/batch.h"
#include "audio/sound_service.h"
#include "batch/script_reader.h"
#include "commands/listen.h"
#include "commands/live.h"
#include "commands/record.h"
#include "desktop/desktop.h"
#include "desktop/help.h"
#include "desktop/importing.h"
#include "session/session.h"
#include "toolkit/ws.h"
#include "window/app_setup.h"

#include <QString>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <iostream>
#include <unistd.h>
#include <vector>

namespace {

// In batch mode stderr carries only the script's own "qelm:" lines: the library's notes about the
// session it runs in (runtime folders, fonts) are no concern of a script.
void keepLibraryNotesOffStderr(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type == QtFatalMsg)
        std::cerr << "qelm: " << message.toLocal8Bit().constData() << '\n';
}

// Qt ends the process when it cannot reach the display; say it as the program does, and exit.
void reportUnreachableDisplay(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type != QtFatalMsg)
        return;
    if (!message.contains(QStringLiteral("display")) && !message.contains(QStringLiteral("platform plugin"))) {
        std::cerr << "qelm: " << message.toLocal8Bit().constData() << '\n';
        std::abort();
    }
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    const char* x11 = std::getenv("DISPLAY");
    const std::string display = x11 && *x11 ? x11 : wayland && *wayland ? wayland : "";
    std::cerr << "qelm: cannot open the window on display " << (display.empty() ? "(none)" : display)
              << "; use --batch SCRIPT to work without one\n";
    std::_Exit(1);
}

// In the window, Qt's own notes (its platform's) are no concern of the person at
// the terminal: what matters of them is said once, as the program's own line.
void sayWhatMatters(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    static const struct {
        const char* seen;
        const char* said;
        bool display;
    } kMatters[] = {
        {"X11 connection broke", "the connection to the display was lost", true},
    };
    static std::vector<const char*> told;
    for (const auto& matter : kMatters) {
        if (!message.contains(QLatin1String(matter.seen)))
            continue;
        if (std::find(told.begin(), told.end(), matter.said) == told.end()) {
            told.push_back(matter.said);
            std::cerr << "qelm: " << matter.said << '\n';
        }
        // Qt ends the process right after this line, from inside the event loop, while sound may
        // still run on its own thread: it ends here instead, before anything is taken down.
        if (matter.display)
            std::_Exit(1);
        return;
    }
    if (type == QtCriticalMsg || type == QtFatalMsg)
        std::cerr << "qelm: " << message.toLocal8Bit().constData() << '\n';
}

// Sound still playing or recording is ended while the application exists: its units cannot be
// taken down after it (a quit while sound plays would crash on the way out).
void endSound()
{
    stopLive();
    cancelRecording();
    stopPlaying();
}

int runBatch(const std::string& script, int& argc, char** argv)
{
    int fd = 0;
    if (script != "-") {
        fd = ::open(script.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            std::cerr << "qelm: " << script << ": cannot open the script: " << std::strerror(errno) << '\n';
            return 2;
        }
    }
    // The window is built off-screen: batch mode needs no display.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    qInstallMessageHandler(keepLibraryNotesOffStderr);
    setUpApplication();
    WSGFstartApplication(argc, argv);
    WSGFquitOnSignals();
    int status = 0;
    {
        const sound::Service sound;
        installListening();
        session::install(false);
        FdScriptInput input(fd);
        status = runBatchScript(script, input, std::cout, std::cerr);
        endSound();
    }
    WSGFendApplication();
    if (fd != 0)
        ::close(fd);
    return status;
}

} // namespace

int main(int argc, char** argv)
{
    // A write to a display or sound server that has gone says so (EPIPE) instead of ending the
    // program before it could say what happened.
    std::signal(SIGPIPE, SIG_IGN);
    const CommandLine line = parseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    switch (line.mode) {
    case CommandLine::Mode::Help:
        std::cout << kUsage << "\nIn the window:\n" << keysSheetText() << "\nThe manual: man qelm\n";
        return 0;
    case CommandLine::Mode::Version:
        std::cout << "qelm " QELM_VERSION "\n";
        return 0;
    case CommandLine::Mode::Error:
        std::cerr << "qelm: " << line.problem << "\n" << kUsage;
        return 2;
    case CommandLine::Mode::Batch:
        return runBatch(line.script, argc, argv);
    case CommandLine::Mode::Overviews:
        return runCorpus(line.corpus, std::cout, std::cerr);
    case CommandLine::Mode::Window:
        break;
    }
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY") && (!platform || !*platform)) {
        std::cerr << "qelm: no display to open the window on; use --batch SCRIPT to work without one\n";
        return 1;
    }
    setUpApplication();
    qInstallMessageHandler(reportUnreachableDisplay);
    WSGFstartApplication(argc, argv);
    qInstallMessageHandler(sayWhatMatters);
    WSGFquitOnSignals();
    int status = 0;
    {
        const sound::Service sound;
        sound::setServerProblemCallback([](const std::string& problem) { std::cerr << "qelm: " << problem << '\n'; });
        installListening();
        session::install(true);
        installDesktopIntegration();
        if (!line.file.empty())
            openOrImportFromWindow(line.file, line.start);
        status = WSGFmainLoop();
        endSound();
    }
    WSGFendApplication();
    return status;
}
