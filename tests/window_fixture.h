// A freshly built main window for every test, with the analysis state back at start-up, and
// helpers that act as the user does.
#pragma once

#include "batch/batch.h"
#include "batch/script_reader.h"
#include "commands/listen.h"
#include "commands/live.h"
#include "commands/record.h"
#include "desktop/importing.h"
#include "session/session.h"
#include "state/analysis_state.h"
#include "toolkit/ws.h"
#include "window/fresh_window.h"
#include "window/newwin000.h"
#include "window/views.h"
#include "wav_builder.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <QPainter>
#include <QWidget>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

// Every pixel of a device, for comparing pictures.
inline std::vector<uint8_t> pixels(const WSDdev* device)
{
    return device ? std::vector<uint8_t>(device->pixels(), device->pixels() + std::size_t(device->width()) * device->height() * 3)
                  : std::vector<uint8_t>();
}

// A widget's property text, as the user sees it.
inline std::string text(const char* className, const char* instanceName, const char* property = WSNlabelString)
{
    WSCbase* widget = WSGIappObjectList()->getInstance(className, instanceName);
    return widget ? widget->getProperty(property).getString() : "<missing>";
}
inline std::string label(const char* instanceName) { return text(WSCvlabel::kClassName, instanceName); }
inline std::string slider(const char* property) { return text(WSCvslider::kClassName, "newvsli_000", property); }

// The window as built, pieced together from the screen: each of its widgets' own picture at the
// place its properties give, on the window's background, 800 x 600.
inline QImage windowAsBuilt()
{
    const WSCscalesHidden hidden;
    QWidget* window = newwin000->qwidget();
    QImage image(800, 600, QImage::Format_RGB32);
    image.fill(window->palette().color(window->backgroundRole()));
    QPainter painter(&image);
    for (WSCbase* object : WSGIappObjectList()->all())
        if (object->getParent() == newwin000 && object->qwidget()->isVisible())
            painter.drawImage(QPoint(std::stoi(object->getProperty(WSNx).getString()), std::stoi(object->getProperty(WSNy).getString())),
                              object->qwidget()->grab().toImage().convertToFormat(QImage::Format_RGB32));
    return image;
}

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        WSGFsetDialogAnswers(nullptr, nullptr);
        buildFreshWindow();
        installListening();
        session::install(false);
        dir_ = std::filesystem::temp_directory_path() /
               ("qelm-gui-" + std::to_string(::getpid()) + "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir_);
    }

    void TearDown() override
    {
        waitForImports(); // none lands in the next test's window
        stopLive();
        stopPlaying();
        cancelRecording();
        WSGFsetDialogAnswers(nullptr, nullptr);
        std::filesystem::remove_all(dir_);
    }

    // Runs the event loop until the window's imports have been read and taken.
    static void waitForImports()
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (importing() && std::chrono::steady_clock::now() < deadline)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        ASSERT_FALSE(importing()) << "an import did not end";
    }

    // Writes a file into the test's folder and returns its path.
    std::string writeFile(const std::string& name, const wav::Bytes& bytes)
    {
        const auto path = dir_ / name;
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        return path.string();
    }

    std::string wavFile(const std::string& name, const std::vector<int16_t>& samples)
    {
        return writeFile(name, wav::monoWav(samples));
    }

    struct BatchResult {
        int status;
        std::string out, err;
    };

    BatchResult batch(const std::string& script)
    {
        TextScriptInput in(script);
        std::ostringstream out, err;
        const int status = runBatchScript("test", in, out, err);
        return {status, out.str(), err.str()};
    }

    // Runs a script that must succeed; returns what it printed.
    std::string run(const std::string& script)
    {
        const BatchResult result = batch(script);
        EXPECT_EQ(result.status, 0) << result.err;
        return result.out;
    }

    std::filesystem::path dir_;
};
