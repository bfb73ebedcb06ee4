#include "app/app_setup.h"
#include "app/batch.h"
#include "app/command_line.h"
#include "app/desktop.h"
#include "app/newwin000.h"
#include "toolkit/ws.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>

namespace {

int runBatch(const std::string& script, int& argc, char** argv)
{
    std::ifstream file;
    if (script != "-") {
        file.open(script, std::ios::binary);
        if (!file) {
            std::cerr << "qelm: " << script << ": cannot open the script\n";
            return 2;
        }
    }
    // The window is built off-screen: batch mode needs no display.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    setUpApplication();
    WSGFstartApplication(argc, argv);
    const int status = runBatchScript(script, script == "-" ? std::cin : file, std::cout, std::cerr);
    WSGFendApplication();
    return status;
}

} // namespace

int main(int argc, char** argv)
{
    const CommandLine line = parseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    switch (line.mode) {
    case CommandLine::Mode::Help:
        std::cout << kUsage;
        return 0;
    case CommandLine::Mode::Version:
        std::cout << "qelm " QELM_VERSION "\n";
        return 0;
    case CommandLine::Mode::Error:
        std::cerr << "qelm: " << line.problem << "\n" << kUsage;
        return 2;
    case CommandLine::Mode::Batch:
        return runBatch(line.script, argc, argv);
    case CommandLine::Mode::Window:
        break;
    }
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY") && (!platform || !*platform)) {
        std::cerr << "qelm: no display to open the window on; use --batch SCRIPT to work without one\n";
        return 1;
    }
    setUpApplication();
    WSGFstartApplication(argc, argv);
    installDesktopIntegration();
    if (!line.file.empty())
        openAsIfChosen(line.file);
    const int status = WSGFmainLoop();
    WSGFendApplication();
    return status;
}
