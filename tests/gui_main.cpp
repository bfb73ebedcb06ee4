// GUI tests run on Qt's offscreen platform: the application is started once, as qelm starts it.
#include "app/app_setup.h"
#include "toolkit/ws.h"

#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // No sound server for these tests (the sound tests bring a private one): never the user's.
    setenv("PULSE_SERVER", "unix:/nonexistent/qelm-tests-have-no-sound-server", 1);
    ::testing::InitGoogleTest(&argc, argv);
    setUpApplication();
    WSGFstartApplication(argc, argv);
    const int status = RUN_ALL_TESTS();
    WSGFendApplication();
    return status;
}
