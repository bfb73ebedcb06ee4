// The sound server comes and goes: each test starts a private PulseAudio of its own (as the sound
// tests' pulse_daemon.sh does) on a socket PULSE_SERVER names, kills it by its process id while
// sound plays, records or is live, and starts it again on the same socket: the sound stops with a
// message, nothing held is lost, and the next key works without a restart. The samples played are
// counted where the server's pipe sink writes them.
#include "audio/sound_input.h"
#include "audio/sound_service.h"
#include "desktop/desktop.h"
#include "desktop/help.h"
#include "window_fixture.h"

#include <QApplication>
#include <QMenu>
#include <QTest>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <fstream>
#include <thread>

namespace {

// Half a second of sound, less what a loaded machine may lose inside the server: PipeWire drops a
// cycle (512 samples for our streams) that it runs late; where the sound goes is what is tested
// here, and the listen tests check every sample.
constexpr long kMostOfHalfASecond = 22050 - 4 * 512;

// Counts the samples of a value that arrive in a pipe, looking ten times a second whether to stop.
class PipeCounter {
public:
    PipeCounter(const std::string& fifo, int16_t value)
        : thread_([this, fifo, value] {
              const int fd = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
              int16_t buffer[4096];
              while (fd >= 0 && counting_) {
                  pollfd ready{fd, POLLIN, 0};
                  if (::poll(&ready, 1, 100) <= 0)
                      continue;
                  const ssize_t got = ::read(fd, buffer, sizeof buffer);
                  if (got == 0) // no writer any more: the server is gone
                      break;
                  for (ssize_t i = 0; i < got / 2; ++i)
                      count_ += buffer[i] == value;
              }
              if (fd >= 0)
                  ::close(fd);
          })
    {
    }
    ~PipeCounter()
    {
        counting_ = false;
        thread_.join();
    }
    long count() const { return count_; }

private:
    std::atomic<bool> counting_{true};
    std::atomic<long> count_{0};
    std::thread thread_;
};

// Writes a steady value into a pipe, 10 ms at a time on the clock, until stopped.
class PipeWriter {
public:
    explicit PipeWriter(const std::string& fifo)
        : thread_([this, fifo] {
              const int fd = ::open(fifo.c_str(), O_WRONLY);
              const std::vector<int16_t> piece(441, 700);
              const auto start = std::chrono::steady_clock::now();
              for (long n = 1; writing_ && fd >= 0; ++n) {
                  if (::write(fd, piece.data(), sizeof(int16_t) * piece.size()) <= 0)
                      break;
                  std::this_thread::sleep_until(start + std::chrono::milliseconds(10 * n));
              }
              if (fd >= 0)
                  ::close(fd);
          })
    {
    }
    ~PipeWriter()
    {
        writing_ = false;
        thread_.join();
    }

private:
    std::atomic<bool> writing_{true};
    std::thread thread_;
};

class ServerFaultsTest : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        installDesktopIntegration();
        server_ = (dir_ / "pulse").string();
        setenv("PULSE_SERVER", ("unix:" + server_ + "/pulse.sock").c_str(), 1);
        WSGFsetDialogAnswers(nullptr, [this](const WSCmessageDialog& d) { messages_ += std::string(d.getProperty(WSNlabelString).getString()) + "\n"; });
        run("open " + wavFile("steady.wav", std::vector<int16_t>(22050, 1000)) + "\n");
        WSGFsetDialogAnswers(nullptr, [this](const WSCmessageDialog& d) { messages_ += std::string(d.getProperty(WSNlabelString).getString()) + "\n"; });
        QApplication::setActiveWindow(newwin000->qwidget());
    }

    void TearDown() override
    {
        writer_.reset();
        killServer();
        sound::chooseOutput("");
        WindowTest::TearDown();
    }

    // PulseAudio, or the kind QELM_TEST_SOUND_KIND names (pipewire).
    void startServer()
    {
        const char* kind = std::getenv("QELM_TEST_SOUND_KIND");
        ASSERT_EQ(std::system(("bash " QELM_SOURCE_DIR "/tests/sound/pulse_daemon.sh start " + server_ + " " + (kind ? kind : "")).c_str()), 0);
        played_ = std::make_unique<PipeCounter>(server_ + "/sink.fifo", int16_t(1000));
    }

    // The server dies at once, as in a crash, and is gone when this returns.
    void killServer()
    {
        std::ifstream pidFile(server_ + "/daemon.pid");
        pid_t pid = 0;
        if (!(pidFile >> pid) || pid <= 0)
            return;
        // PipeWire's processes are a group of their own; PulseAudio is one process.
        if (::kill(-pid, SIGKILL) != 0)
            ::kill(pid, SIGKILL);
        ASSERT_TRUE(QTest::qWaitFor([pid] { return ::kill(pid, 0) != 0 && ::kill(-pid, 0) != 0; }, 5000));
        std::filesystem::remove(server_ + "/daemon.pid");
    }

    void key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(newwin000->qwidget(), key, modifiers);
    }

    // Plays the whole recording and waits until the sink has written nearly all of it.
    void playsToTheSink()
    {
        messages_.clear();
        key(Qt::Key_Space, Qt::ShiftModifier);
        EXPECT_EQ(messages_, "");
        EXPECT_TRUE(QTest::qWaitFor([this] { return played_->count() >= kMostOfHalfASecond; }, 5000)) << played_->count() << " samples";
    }

    std::string server_;
    std::string messages_;
    std::unique_ptr<PipeCounter> played_;
    std::unique_ptr<PipeWriter> writer_;
};

TEST_F(ServerFaultsTest, StartedBeforeItsServerTheNextKeyPlays)
{
    key(Qt::Key_Space, Qt::ShiftModifier);
    EXPECT_EQ(messages_, "No audio output is available\n");
    EXPECT_FALSE(isPlaying());
    startServer();
    playsToTheSink();
}

TEST_F(ServerFaultsTest, AServerKilledWhilePlayingIsFoundAgain)
{
    startServer();
    messages_.clear();
    key(Qt::Key_Space, Qt::ShiftModifier);
    ASSERT_TRUE(QTest::qWaitFor([this] { return played_->count() > 0; }, 5000));
    killServer();
    EXPECT_TRUE(QTest::qWaitFor([] { return !isPlaying(); }, 5000));
    EXPECT_EQ(messages_, "The sound server went away; the sound stopped\n");
    EXPECT_EQ(label("newvlab_000"), "steady.wav");
    startServer();
    playsToTheSink();
}

TEST_F(ServerFaultsTest, AServerKilledWhileRecordingTakesNothingAndIsFoundAgain)
{
    startServer();
    writer_ = std::make_unique<PipeWriter>(server_ + "/source.fifo");
    key(Qt::Key_R, Qt::ControlModifier);
    ASSERT_TRUE(isRecording());
    ASSERT_TRUE(QTest::qWaitFor([] { return !sound::recordedSamples().empty(); }, 5000));
    writer_.reset();
    killServer();
    EXPECT_TRUE(QTest::qWaitFor([] { return !isRecording(); }, 5000));
    EXPECT_EQ(messages_, "The audio input stopped; nothing was recorded\n");
    EXPECT_EQ(label("newvlab_000"), "steady.wav");
    startServer();
    writer_ = std::make_unique<PipeWriter>(server_ + "/source.fifo");
    key(Qt::Key_R, Qt::ControlModifier);
    ASSERT_TRUE(isRecording());
    EXPECT_TRUE(session::waitForRecording());
    EXPECT_EQ(label("newvlab_000").rfind("recording ", 0), 0u);
    EXPECT_EQ(std::vector<int16_t>(siii, siii + maxsize), std::vector<int16_t>(22050, 700));
}

TEST_F(ServerFaultsTest, AServerKilledWhileLiveFreezesAndIsFoundAgain)
{
    startServer();
    writer_ = std::make_unique<PipeWriter>(server_ + "/source.fifo");
    key(Qt::Key_L, Qt::ControlModifier);
    ASSERT_TRUE(isLive());
    ASSERT_TRUE(QTest::qWaitFor([] { return liveFigures().renewals >= 3; }, 5000));
    writer_.reset();
    killServer();
    EXPECT_TRUE(QTest::qWaitFor([] { return !isLive(); }, 5000));
    EXPECT_EQ(messages_, "No audio input is available\n");
    EXPECT_EQ(label("newvlab_000").rfind("live ", 0), 0u); // what was there is kept
    EXPECT_TRUE(session::unsaved());
    startServer();
    writer_ = std::make_unique<PipeWriter>(server_ + "/source.fifo");
    WSGFsetFolderAndQuestionAnswers(nullptr, [](const WSCquestionDialog&) { return true; });
    key(Qt::Key_L, Qt::ControlModifier);
    EXPECT_TRUE(isLive());
    EXPECT_TRUE(QTest::qWaitFor([] { return liveFigures().renewals >= 3; }, 5000));
    key(Qt::Key_Escape);
    EXPECT_FALSE(isLive());
    WSGFsetFolderAndQuestionAnswers(nullptr, nullptr);
}

// Two outputs: the right-click menu lists both, the server's default first; the second chosen
// there, the sound goes to it alone.
TEST_F(ServerFaultsTest, TheOutputChosenInTheMenuGetsTheSound)
{
    startServer();
    const std::string second = server_ + "/second.fifo";
    ASSERT_EQ(std::system(("PULSE_SERVER=unix:" + server_ + "/pulse.sock pactl load-module module-pipe-sink sink_name=second "
                           "sink_properties=device.description=Second file=" + second +
                           " format=s16le rate=44100 channels=1 use_system_clock_for_timing=yes > /dev/null").c_str()),
              0);
    PipeCounter toSecond(second, 1000);
    std::unique_ptr<QMenu> menu = makeContextMenu(nullptr);
    QMenu* outputs = nullptr;
    for (QAction* action : menu->actions())
        if (action->menu() && action->text() == "Sound output")
            outputs = action->menu();
    ASSERT_NE(outputs, nullptr);
    emit outputs->aboutToShow();
    const QList<QAction*> devices = outputs->actions();
    ASSERT_EQ(devices.size(), 2);
    EXPECT_TRUE(devices[0]->text().endsWith(" (default)")) << devices[0]->text().toStdString();
    EXPECT_TRUE(devices[0]->isChecked());
    EXPECT_EQ(devices[1]->text(), "Second");
    devices[1]->trigger();
    EXPECT_EQ(sound::chosenOutput(), "second");
    key(Qt::Key_Space, Qt::ShiftModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] { return toSecond.count() >= kMostOfHalfASecond; }, 5000)) << toSecond.count() << " samples";
    EXPECT_EQ(played_->count(), 0);
}

// The chosen device removed while it plays (as when it is unplugged): the message names the
// device, not the server, which is still there.
TEST_F(ServerFaultsTest, ADeviceRemovedWhilePlayingIsNamedAsTheDevice)
{
    startServer();
    const std::string second = server_ + "/second.fifo";
    FILE* loaded = ::popen(("PULSE_SERVER=unix:" + server_ + "/pulse.sock pactl load-module module-pipe-sink sink_name=second "
                            "file=" + second + " format=s16le rate=44100 channels=1 use_system_clock_for_timing=yes").c_str(), "r");
    ASSERT_NE(loaded, nullptr);
    int module = -1;
    ASSERT_EQ(std::fscanf(loaded, "%d", &module), 1);
    ::pclose(loaded);
    PipeCounter toSecond(second, 1000);
    sound::chooseOutput("second");
    messages_.clear();
    key(Qt::Key_Space, Qt::ShiftModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return toSecond.count() > 0; }, 5000));
    ASSERT_EQ(std::system(("PULSE_SERVER=unix:" + server_ + "/pulse.sock pactl unload-module " + std::to_string(module)).c_str()), 0);
    EXPECT_TRUE(QTest::qWaitFor([] { return !isPlaying(); }, 5000));
    EXPECT_EQ(messages_, "The audio output device went away; the sound stopped\n");
}

} // namespace
