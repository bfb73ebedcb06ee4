// Recording in the window. Without a sound server: the message, and nothing changes. With the
// private server of the sound tests (QELM_TEST_PULSE_DIR, started by ctest for record_gui), a
// signal written into its source: a recording loads exactly as a file of its samples does, Escape
// cancels it, and an unsaved recording is not dropped without asking.
#include "commands/import.h"
#include "commands/open.h"
#include "desktop/desktop.h"
#include "desktop/help.h"
#include "desktop/overview.h"
#include "draw/overview_draw.h"
#include "import/time_text.h"
#include "analysis/analysis_core.h"
#include "procs/proc_common.h"
#include "audio/sound_input.h"
#include "state/wave_writer.h"
#include "window_fixture.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QImage>
#include <QMenu>
#include <QTest>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <thread>

namespace {

// The held recording's name as the unsaved question says it: "live 19:05:24" is the "live take of
// 19:05:24", "recording 19:05:24" the "recording of 19:05:24".
std::string plainName(const std::string& label)
{
    if (label.rfind("live ", 0) == 0)
        return "live take of " + label.substr(5);
    if (label.rfind("recording ", 0) == 0)
        return "recording of " + label.substr(10);
    return label;
}

class RecordTest : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        installDesktopIntegration();
        session::install(true);
        QApplication::setActiveWindow(newwin000->qwidget());
    }

    void TearDown() override
    {
        stopWriting();
        WSGFsetFolderAndQuestionAnswers(nullptr, nullptr);
        session::install(false);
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
    QTest::keyClick(newwin000->qwidget(), Qt::Key_L, Qt::ControlModifier);
    EXPECT_EQ(dialogs_, "No audio input is available\nNo audio input is available\n");
    EXPECT_FALSE(isRecording());
    EXPECT_FALSE(isLive());
    EXPECT_EQ(siii, nullptr);
    EXPECT_EQ(batch("record\n").err, "qelm: test:1: no audio input is available\n");
    EXPECT_EQ(batch("live 1\n").err, "qelm: test:1: no audio input is available\n");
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
    EXPECT_TRUE(QTest::qWaitFor([] { return !newvdra_001->screenMarks().trace.empty(); }, 3000)); // the samples arriving, on the screen
    QTest::keyClick(newwin000->qwidget(), Qt::Key_Escape);
    EXPECT_FALSE(isRecording());
    EXPECT_TRUE(newvdra_001->screenMarks().trace.empty());
    EXPECT_EQ(label("newvlab_000"), "before.wav");
    EXPECT_EQ(label("newvlab_012"), "5000");
    EXPECT_EQ(pixels(mdev), whole);
}

// What is held (a take, a frozen live sound, an imported file), saved or not, then Ctrl+Q, Ctrl+R
// and a drop, each answered "No": asked exactly when something unsaved would be dropped.
TEST_F(RecordWithServerTest, AskedExactlyWhenSomethingUnsavedWouldBeDropped)
{
    enum class Hold { Take, Freeze, Import };
    const struct {
        Hold hold;
        bool saved;
        bool asked;
    } kCases[] = {
        {Hold::Take, false, true},    {Hold::Take, true, false},   {Hold::Freeze, false, true},
        {Hold::Freeze, true, false},  {Hold::Import, false, false}, {Hold::Import, true, false},
    };
    startWriting();
    const std::string other = wavFile("other.wav", std::vector<int16_t>(3000, 7));
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::to_string(int(c.hold)) + (c.saved ? " saved" : " not saved"));
        collectDialogs(true); // whatever the case before left is dropped
        session::open(other);
        collectDialogs(false);
        switch (c.hold) {
        case Hold::Take:
            recordWithKeys();
            break;
        case Hold::Freeze: {
            QTest::keyClick(newwin000->qwidget(), Qt::Key_L, Qt::ControlModifier);
            ASSERT_TRUE(isLive());
            ASSERT_TRUE(QTest::qWaitFor([] { return liveFigures().renewals >= 3; }, 2000));
            QTest::keyClick(newwin000->qwidget(), Qt::Key_L, Qt::ControlModifier);
            break;
        }
        case Hold::Import:
            ASSERT_TRUE(session::importFile(wavFile("imported.wav", std::vector<int16_t>(30000, 9)), 0).carriedOut());
            break;
        }
        if (c.saved) {
            ASSERT_TRUE(session::save((dir_ / "saved.wav").string()).carriedOut());
        }
        const std::string name = label("newvlab_000");
        const std::string question = c.asked ? "The " + plainName(name) + " is not saved. Drop it?\n" : "";
        dialogs_.clear();

        QCloseEvent close;
        QApplication::sendEvent(newwin000->qwidget(), &close);
        EXPECT_EQ(dialogs_, question) << "closing";
        EXPECT_EQ(close.isAccepted(), !c.asked);

        dialogs_.clear();
        QTest::keyClick(newwin000->qwidget(), Qt::Key_R, Qt::ControlModifier);
        EXPECT_EQ(dialogs_, question) << "Ctrl+R";
        EXPECT_EQ(isRecording(), !c.asked);
        cancelRecording();

        dialogs_.clear();
        EXPECT_EQ(session::openOrImport(other).kind, c.asked ? Outcome::Kind::Kept : Outcome::Kind::Done);
        EXPECT_EQ(dialogs_, question) << "a drop";
        EXPECT_EQ(label("newvlab_000"), c.asked ? name : "other.wav");
    }
}

TEST_F(RecordWithServerTest, AnUnsavedRecordingIsNotDroppedWithoutAsking)
{
    startWriting();
    collectDialogs(false);
    recordWithKeys();
    const std::string name = label("newvlab_000");
    const std::string question = "The " + plainName(name) + " is not saved. Drop it?\n";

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
    session::open(wavFile("dropped.wav", std::vector<int16_t>(3000, 500)));
    EXPECT_EQ(dialogs_, question);
    EXPECT_EQ(label("newvlab_000"), name);
    // Closing the window: asked; "No" keeps it open.
    dialogs_.clear();
    QCloseEvent close;
    QApplication::sendEvent(newwin000->qwidget(), &close);
    EXPECT_EQ(dialogs_, question);
    EXPECT_FALSE(close.isAccepted());
    // Ctrl+Q: asked once; "No" keeps the window.
    dialogs_.clear();
    QTest::keyClick(newwin000->qwidget(), Qt::Key_Q, Qt::ControlModifier);
    EXPECT_EQ(dialogs_, question);
    EXPECT_TRUE(newwin000->qwidget()->isVisible());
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

// While live, every action leaves the maps a fresh analysis of the samples on the screen would give.
TEST_F(RecordWithServerTest, LiveMapsAreThoseOfAFreshAnalysisWhateverTheUserDoes)
{
    startWriting();
    collectDialogs(false);
    QTest::keyClick(newwin000->qwidget(), Qt::Key_L, Qt::ControlModifier);
    ASSERT_TRUE(isLive());
    EXPECT_EQ(label("newvlab_000"), "live");
    ASSERT_TRUE(QTest::qWaitFor([] { return recordingOrigin > 4410; }, 3000)); // a tenth of a second has flowed in
    const long origin = recordingOrigin;
    EXPECT_GT(origin, 4410); // the sound flows
    const struct {
        const char* what;
        std::function<void()> act;
    } kActions[] = {
        {"nothing", [] {}},
        {"slider to 3000", [] { newvsli_000->userMoveTo(3000, false); newvsli_000->execProcedure(WSEV_ACTIVATE); }},
        {"segment 2048", [] { newcomb_000->userChoose("2048"); }},
        {"frame 32", [] { newcomb_001->userChoose("32"); }},
        {"slider to 9000", [] { newvsli_000->userMoveTo(9000, false); newvsli_000->execProcedure(WSEV_ACTIVATE); }},
        {"back", [] { newvbtn_001->execProcedure(WSEV_ACTIVATE); }},
        {"forw", [] { newvbtn_002->execProcedure(WSEV_ACTIVATE); }},
        {"segment 4096", [] { newcomb_000->userChoose("4096"); }},
    };
    for (const auto& action : kActions) {
        SCOPED_TRACE(action.what);
        action.act();
        const long before = liveFigures().renewals;
        ASSERT_TRUE(QTest::qWaitFor([&] { return liveFigures().renewals >= before + 3; }, 2000));
        ASSERT_TRUE(isLive());
        const long p = sliderPosition();
        ASSERT_TRUE(std::equal(seliii, seliii + selsize, siii + p)) << "the segment is not the one on the screen";
        // The maps are drawn from what the analysis keeps, and written out when read.
        const std::vector<uint8_t> shownPowerPicture = pixels(mdev3), shownPhasePicture = pixels(mdev4);
        settleMaps();
        const long values = (selsize - selFreqSize) * (selFreqSize / 2);
        const std::vector<double> shownPower(resultPow, resultPow + values), shownPhase(resultPhs, resultPhs + values);
        refreshMaps(analyseSegmentWith(availableAnalysisKernels().front()));
        EXPECT_TRUE(std::equal(shownPower.begin(), shownPower.end(), resultPow));
        EXPECT_TRUE(std::equal(shownPhase.begin(), shownPhase.end(), resultPhs));
        EXPECT_EQ(shownPowerPicture, pixels(mdev3));
        EXPECT_EQ(shownPhasePicture, pixels(mdev4));
    }
    EXPECT_GT(recordingOrigin, origin);
    // Ctrl+C copies the window's picture while live too.
    QApplication::clipboard()->clear();
    QTest::keyClick(newwin000->qwidget(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->image().width(), newwin000->qwidget()->width());
    EXPECT_EQ(dialogs_, "");
}

// Live keeps what came (up to two minutes): the overview strip shows it scrolling in, and after a
// freeze any half second of it can be taken from the strip; Ctrl+K saves all of it.
TEST_F(RecordWithServerTest, TheLiveSoundIsKeptAndShownWholeAfterAFreeze)
{
    startWriting();
    collectDialogs(false);
    QTest::keyClick(newwin000->qwidget(), Qt::Key_L, Qt::ControlModifier);
    // A second of sound has come, and the strip has scrolled in its columns (two minutes over the
    // strip: 12600 samples each).
    const std::size_t last = std::size_t(overview::columnCount()) - 1;
    ASSERT_TRUE(QTest::qWaitFor([last] { return liveSamplesTaken() > 44100 && overview::columns().size() == long(last + 1) && overview::columns().made[last - 2]; }, 5000));
    EXPECT_FALSE(overview::columns().made[0]);
    EXPECT_NEAR(overview::columns().high[last], 9000 / 32768.0, 0.01); // the written sine's peak
    QTest::keyClick(newwin000->qwidget(), Qt::Key_Space);
    ASSERT_FALSE(isLive());
    const std::shared_ptr<const std::vector<int16_t>> kept = session::keptSound();
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(int64_t(kept->size()), liveSamplesTaken());
    const Held frozen = session::held();
    EXPECT_EQ(frozen.length, int64_t(kept->size()));
    EXPECT_EQ(frozen.start, frozen.length - 22050);
    EXPECT_EQ(std::vector<int16_t>(siii, siii + maxsize), std::vector<int16_t>(kept->end() - 22050, kept->end()));

    // The strip holds all of it; a click (left of the band, which holds the last half second and
    // would be dragged) takes the half second centred there.
    ASSERT_TRUE(overview::waitUntilComputed(5000));
    EXPECT_EQ(overview::span().count, frozen.length);
    const int x = overview::columnCount() / 4;
    ASSERT_LT(x, overview::columnOf(frozen.start));
    QTest::mouseClick(overview::strip(), Qt::LeftButton, Qt::NoModifier, QPoint(x, 30));
    const int64_t start = std::max<int64_t>(0, overview::frameAt(x) - 11025);
    EXPECT_EQ(session::held().start, std::min(start, frozen.length - 22050));
    EXPECT_EQ(std::vector<int16_t>(siii, siii + maxsize),
              std::vector<int16_t>(kept->begin() + session::held().start, kept->begin() + session::held().start + 22050));
    EXPECT_EQ(label("newvlab_000"), frozen.name + " " + timeText(session::held().start));
    EXPECT_TRUE(session::unsaved());

    // The page keys move through it as through an imported file.
    const struct {
        Qt::Key key;
        int64_t start;
    } kPages[] = {{Qt::Key_Home, 0}, {Qt::Key_PageDown, 22050}, {Qt::Key_PageUp, 0}, {Qt::Key_End, frozen.length - 22050}};
    for (const auto& page : kPages) {
        QTest::keyClick(newwin000->qwidget(), page.key, Qt::ControlModifier);
        EXPECT_EQ(session::held().start, page.start) << page.key;
        EXPECT_EQ(std::vector<int16_t>(siii, siii + maxsize),
                  std::vector<int16_t>(kept->begin() + page.start, kept->begin() + page.start + 22050));
    }
    EXPECT_EQ(newwin000->note(), "");

    // Ctrl+K writes all of it as one WAV file; the menu entry does the same.
    for (const bool byKey : {true, false}) {
        const std::string saved = (dir_ / (byKey ? "kept-key.wav" : "kept-menu.wav")).string();
        WSGFsetSaveFileSelectAnswer([saved](const WSCsaveFileSelect&) { return std::optional<std::string>(saved); });
        if (byKey) {
            QTest::keyClick(newwin000->qwidget(), Qt::Key_K, Qt::ControlModifier);
        } else {
            std::unique_ptr<QMenu> menu = makeContextMenu(nullptr);
            for (QAction* action : menu->actions())
                if (action->text() == "Save the two minutes kept from live")
                    action->trigger();
        }
        WSGFsetSaveFileSelectAnswer(nullptr);
        std::ifstream in(saved, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(bytes, waveFileBytes(kept->data(), long(kept->size()))) << saved;
    }
    EXPECT_FALSE(session::unsaved());
    EXPECT_EQ(dialogs_, "");
}

TEST_F(RecordWithServerTest, FreezingKeepsTheMomentAsAnUnsavedRecording)
{
    startWriting();
    collectDialogs(false);
    QTest::keyClick(newwin000->qwidget(), Qt::Key_L, Qt::ControlModifier);
    ASSERT_TRUE(QTest::qWaitFor([] { return recordingOrigin > 8820; }, 3000));
    newvsli_000->userMoveTo(5000, false);
    newvsli_000->execProcedure(WSEV_ACTIVATE);
    const long renewals = liveFigures().renewals;
    ASSERT_TRUE(QTest::qWaitFor([renewals] { return liveFigures().renewals >= renewals + 2; }, 3000)); // renewed since the move
    const std::vector<int16_t> onScreen(siii, siii + maxsize);
    const std::vector<uint8_t> powerOnScreen = pixels(mdev3);
    QTest::keyClick(newwin000->qwidget(), Qt::Key_Space);
    EXPECT_FALSE(isLive());
    EXPECT_FALSE(isRecording());
    const std::string name = label("newvlab_000");
    EXPECT_EQ(name.rfind("live ", 0), 0u) << name;
    EXPECT_EQ(name.size(), std::string("live 12:34:56").size());
    EXPECT_EQ(std::vector<int16_t>(siii, siii + maxsize), onScreen);
    EXPECT_EQ(slider(WSNvalue), "5000");
    EXPECT_EQ(pixels(mdev3), powerOnScreen);

    // Not dropped without asking: opening a file, going live again, importing.
    const std::string question = "The " + plainName(name) + " is not saved. Drop it?\n";
    QTest::keyClick(newwin000->qwidget(), Qt::Key_O, Qt::ControlModifier);
    QTest::keyClick(newwin000->qwidget(), Qt::Key_L, Qt::ControlModifier);
    EXPECT_EQ(session::importFile(wavFile("other.wav", std::vector<int16_t>(3000, 5)), 0).kind, Outcome::Kind::Kept);
    EXPECT_EQ(dialogs_, question + question + question);
    EXPECT_FALSE(isLive());
    EXPECT_EQ(label("newvlab_000"), name);
}

TEST_F(RecordWithServerTest, LoadingAFileEndsLive)
{
    startWriting();
    collectDialogs(false);
    QTest::keyClick(newwin000->qwidget(), Qt::Key_L, Qt::ControlModifier);
    ASSERT_TRUE(QTest::qWaitFor([] { return liveFigures().renewals >= 3; }, 3000));
    run("open " + wavFile("file.wav", std::vector<int16_t>(3000, 5)) + "\n");
    EXPECT_FALSE(isLive());
    EXPECT_FALSE(isRecording());
    EXPECT_EQ(label("newvlab_000"), "file.wav");
    // Nothing renews any more: whatever events were waiting, the file stays.
    const uint64_t loaded = recordingGeneration;
    QCoreApplication::processEvents();
    EXPECT_EQ(recordingGeneration, loaded);
}

} // namespace
