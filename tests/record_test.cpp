// Recording in the window. Without a sound server: the message, and nothing changes. With the
// private server of the sound tests (QELM_TEST_PULSE_DIR, started by ctest for record_gui), a
// signal written into its source: a recording loads exactly as a file of its samples does, Escape
// cancels it, and an unsaved recording is not dropped without asking.
#include "commands/open.h"
#include "desktop/desktop.h"
#include "audio/sound_input.h"
#include "state/wave_writer.h"
#include "window_fixture.h"

#include <QApplication>
#include <QCloseEvent>
#include <QTest>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fcntl.h>
#include <thread>

namespace {

class RecordTest : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        installDesktopIntegration();
        installRecording(true);
        QApplication::setActiveWindow(newwin000->qwidget());
    }

    void TearDown() override
    {
        stopWriting();
        WSGFsetFolderAndQuestionAnswers(nullptr, nullptr);
        installRecording(false);
        WindowTest::TearDown();
    }

    void collectDialogs(bool answer)
    {
        WSGFsetDialogAnswers(
            [this](const WSCfileSelect&) {
                dialogs_ += "file dialog\n";
                return std::optional<std::string>();
            },
            [this](const WSCmessageDialog& d) { dialogs_ += std::string(d.getProperty(WSNlabelString).getString()) + "\n"; });
        WSGFsetFolderAndQuestionAnswers(nullptr, [this, answer](const WSCquestionDialog& d) {
            dialogs_ += std::string(d.getProperty(WSNlabelString).getString()) + "\n";
            return answer;
        });
    }

    // Writes a tone into the private server's source, 10 ms at a time on the clock.
    void startWriting()
    {
        const std::string fifo = std::string(std::getenv("QELM_TEST_PULSE_DIR")) + "/source.fifo";
        writing_ = true;
        writer_ = std::thread([this, fifo] {
            const int fd = ::open(fifo.c_str(), O_WRONLY);
            std::vector<int16_t> chunk(441);
            long n = 0;
            const auto start = std::chrono::steady_clock::now();
            while (writing_ && fd >= 0) {
                for (int16_t& s : chunk)
                    s = int16_t(9000 * std::sin(0.031 * double(n++)));
                if (::write(fd, chunk.data(), sizeof(int16_t) * chunk.size()) <= 0)
                    break;
                std::this_thread::sleep_until(start + std::chrono::microseconds(n * 1000000 / 44100));
            }
            if (fd >= 0)
                ::close(fd);
        });
    }

    void stopWriting()
    {
        writing_ = false;
        if (writer_.joinable())
            writer_.join();
    }

    static bool hasServer() { return std::getenv("QELM_TEST_PULSE_DIR") != nullptr; }

    // Records through Ctrl+R and waits until it has ended.
    void recordWithKeys()
    {
        QTest::keyClick(newwin000->qwidget(), Qt::Key_R, Qt::ControlModifier);
        ASSERT_TRUE(isRecording());
        waitForRecording();
    }

    std::string dialogs_;
    std::atomic<bool> writing_{false};
    std::thread writer_;
};

TEST_F(RecordTest, WithoutAnInputTheMessageSaysSoAndNothingChanges)
{
    if (hasServer())
        GTEST_SKIP() << "a sound server is there";
    collectDialogs(true);
    QTest::keyClick(newwin000->qwidget(), Qt::Key_R, Qt::ControlModifier);
    EXPECT_EQ(dialogs_, "No audio input is available\n");
    EXPECT_FALSE(isRecording());
    EXPECT_EQ(siii, nullptr);
    EXPECT_EQ(batch("record\n").err, "qelm: test:1: no audio input is available\n");
}

// With the private sound server (ctest starts it for the record_gui entry).
class RecordWithServerTest : public RecordTest {
protected:
    void SetUp() override
    {
        if (!hasServer())
            GTEST_SKIP() << "needs the private sound server (ctest starts it for the record_gui test)";
        RecordTest::SetUp();
    }
};

TEST_F(RecordWithServerTest, ARecordingLoadsAsAFileOfItsSamples)
{
    startWriting();
    collectDialogs(true);
    recordWithKeys();
    ASSERT_EQ(long(sound::recordedSamples().size()), 22050);
    const std::string name = label("newvlab_000");
    EXPECT_EQ(name.rfind("recording ", 0), 0u) << name;
    EXPECT_EQ(name.size(), std::string("recording 12:34:56").size());
    struct Seen {
        std::vector<std::string> labels;
        std::vector<std::vector<uint8_t>> pictures;
        std::vector<double> power;
        std::string slider;
    };
    const auto seen = [] {
        Seen s;
        for (const char* l : {"newvlab_005", "newvlab_011", "newvlab_012", "newvlab_013"})
            s.labels.push_back(label(l));
        for (const WSDdev* d : {static_cast<WSDdev*>(mdev), static_cast<WSDdev*>(mdev2), static_cast<WSDdev*>(mdev3), static_cast<WSDdev*>(mdev4)})
            s.pictures.push_back(pixels(d));
        s.power.assign(resultPow, resultPow + (selsize - selFreqSize) * (selFreqSize / 2));
        s.slider = slider(WSNmaximum) + "/" + slider(WSNvalue) + "/" + slider(WSNdragInterval);
        return s;
    };
    const Seen recorded = seen();
    const std::string bytes = waveFileBytes(sound::recordedSamples().data(), 22050);
    const std::string file = writeFile("same.wav", wav::Bytes(bytes.begin(), bytes.end()));
    EXPECT_EQ(dialogs_, "");
    run("open " + file + "\n");
    const Seen opened = seen();
    EXPECT_EQ(label("newvlab_000"), "same.wav");
    EXPECT_EQ(recorded.labels, opened.labels);
    EXPECT_EQ(recorded.pictures, opened.pictures);
    EXPECT_EQ(recorded.power, opened.power);
    EXPECT_EQ(recorded.slider, opened.slider);
}

TEST_F(RecordWithServerTest, EscapeCancelsARecordingAndNothingChanges)
{
    run("open " + wavFile("before.wav", std::vector<int16_t>(5000, 300)) + "\n");
    const std::vector<uint8_t> whole = pixels(mdev);
    startWriting();
    QTest::keyClick(newwin000->qwidget(), Qt::Key_R, Qt::ControlModifier);
    ASSERT_TRUE(isRecording());
    QTest::qWait(100);
    EXPECT_FALSE(newvdra_001->screenMarks().trace.empty()); // the samples arriving, on the screen
    QTest::keyClick(newwin000->qwidget(), Qt::Key_Escape);
    EXPECT_FALSE(isRecording());
    EXPECT_TRUE(newvdra_001->screenMarks().trace.empty());
    EXPECT_EQ(label("newvlab_000"), "before.wav");
    EXPECT_EQ(label("newvlab_012"), "5000");
    EXPECT_EQ(pixels(mdev), whole);
}

TEST_F(RecordWithServerTest, AnUnsavedRecordingIsNotDroppedWithoutAsking)
{
    startWriting();
    collectDialogs(false);
    recordWithKeys();
    const std::string name = label("newvlab_000");
    const std::string question = "The " + name + " is not saved. Drop it?\n";

    // Opening another file: asked; "No" keeps everything (the file dialog never opens).
    QTest::keyClick(newwin000->qwidget(), Qt::Key_O, Qt::ControlModifier);
    EXPECT_EQ(dialogs_, question);
    EXPECT_EQ(label("newvlab_000"), name);
    // Recording again: asked; "No" keeps the take and records nothing.
    dialogs_.clear();
    QTest::keyClick(newwin000->qwidget(), Qt::Key_R, Qt::ControlModifier);
    EXPECT_EQ(dialogs_, question);
    EXPECT_FALSE(isRecording());
    EXPECT_EQ(label("newvlab_000"), name);
    // Dropping a file on the window: asked, and kept.
    dialogs_.clear();
    openAsIfChosen(wavFile("dropped.wav", std::vector<int16_t>(3000, 500)));
    EXPECT_EQ(dialogs_, question);
    EXPECT_EQ(label("newvlab_000"), name);
    // Closing the window: asked; "No" keeps it open.
    dialogs_.clear();
    QCloseEvent close;
    QApplication::sendEvent(newwin000->qwidget(), &close);
    EXPECT_EQ(dialogs_, question);
    EXPECT_FALSE(close.isAccepted());
    // Saved, nothing is asked any more.
    dialogs_.clear();
    const std::string saved = (dir_ / "kept.wav").string();
    WSGFsetSaveFileSelectAnswer([&](const WSCsaveFileSelect&) { return std::optional<std::string>(saved); });
    QTest::keyClick(newwin000->qwidget(), Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    WSGFsetSaveFileSelectAnswer(nullptr);
    EXPECT_TRUE(std::filesystem::exists(saved));
    QTest::keyClick(newwin000->qwidget(), Qt::Key_O, Qt::ControlModifier);
    EXPECT_EQ(dialogs_, "file dialog\n");
}

} // namespace
