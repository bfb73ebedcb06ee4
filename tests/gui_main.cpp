// GUI tests run on Qt's offscreen platform: the application is started once, as qelm starts it.
#include "audio/sound_service.h"
#include "window/app_setup.h"
#include "toolkit/ws.h"

#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // No sound server, never the user's: only QELM_TEST_PULSE_SERVER, the private one the sound
    // tests start, is used.
    const char* server = std::getenv("QELM_TEST_PULSE_SERVER");
    setenv("PULSE_SERVER", server ? server : "unix:/nonexistent/qelm-tests-have-no-sound-server", 1);
    // Nor the user's settings: only QELM_TEST_CONFIG, which the tests that remember across runs share.
    const char* config = std::getenv("QELM_TEST_CONFIG");
    setenv("XDG_CONFIG_HOME", config ? config : "/proc/qelm-tests-have-no-settings", 1); // not even root can make it
    // Nor the user's cache: the overview tests that keep results set their own folder.
    setenv("XDG_CACHE_HOME", "/proc/qelm-tests-keep-nothing", 1);
    ::testing::InitGoogleTest(&argc, argv);
    setUpApplication();
    WSGFstartApplication(argc, argv);
    int status = 0;
    {
        const sound::Service sound;
        status = RUN_ALL_TESTS();
    }
    WSGFendApplication();
    return status;
}
