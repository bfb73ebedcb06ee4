// Listening, on the offscreen platform and without a sound server: the segment's band and the
// play cursor are drawn on the screen only, the keys, and the message when there is no output.
// Playback through a real server is tested in sound/listen_test.sh.
#include "desktop/desktop.h"
#include "session/session.h"
#include "window_fixture.h"

#include <QApplication>
#include <QImage>
#include <QTest>

#include <cmath>
#include <cstdlib>

namespace {

class ListenTest : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        installDesktopIntegration();
        QApplication::setActiveWindow(newwin000->qwidget());
    }

    // Message dialogs are answered here, their texts collected (a batch run puts its own answers
    // in place while it runs, and takes them away after).
    void collectMessages()
    {
        WSGFsetDialogAnswers(nullptr, [this](const WSCmessageDialog& d) {
            messages_ += std::string(d.getProperty(WSNx).getString()) + "," + d.getProperty(WSNy).getString() + ": " +
                         d.getProperty(WSNlabelString).getString() + "\n";
        });
    }

    std::string loadTone()
    {
        std::vector<int16_t> s(22050);
        for (std::size_t i = 0; i < s.size(); ++i)
            s[i] = int16_t(8000 * std::sin(0.05 * double(i)));
        return wavFile("tone.wav", s);
    }

    std::string messages_;
};

// The view as the screen shows it, as RGB888 like its device, without the screen's scale.
QImage onScreen(WSCvdrawingArea* area)
{
    const WSCscalesHidden hidden;
    return area->qwidget()->grab().toImage().convertToFormat(QImage::Format_RGB888);
}

QImage device(const WSDdev* dev)
{
    return QImage(dev->pixels(), dev->width(), dev->height(), dev->width() * 3, QImage::Format_RGB888).copy();
}

// Columns where the screen differs from the device, the scale and the notes left out.
std::vector<int> markedColumns(WSCvdrawingArea* area, const WSDdev* dev)
{
    const WSCnotesHidden hidden;
    const QImage screen = onScreen(area), picture = device(dev);
    std::vector<int> columns;
    for (int x = 0; x < picture.width(); ++x)
        for (int y = 0; y < picture.height(); ++y)
            if (screen.pixel(x, y) != picture.pixel(x, y)) {
                columns.push_back(x);
                break;
            }
    return columns;
}

TEST_F(ListenTest, TheSegmentsBandFollowsTheSliderOnTheScreenOnly)
{
    run("open " + loadTone() + "\n");
    const std::vector<uint8_t> wholeBefore = pixels(mdev);
    // Position 0, 1024 samples of 22050 over the plot's 612 columns from x = 19.
    std::vector<int> band = markedColumns(newvdra_001, mdev);
    ASSERT_FALSE(band.empty());
    EXPECT_EQ(band.front(), 19);
    EXPECT_EQ(band.back(), 19 + int(1024 * 612.0 / 22050));
    run("drag 11025\n"); // while dragging
    band = markedColumns(newvdra_001, mdev);
    EXPECT_EQ(band.front(), 19 + int(11025 * 612.0 / 22050));
    EXPECT_EQ(band.back(), 19 + int((11025 + 1024) * 612.0 / 22050));
    run("release\nforw\nforw\n");
    EXPECT_EQ(markedColumns(newvdra_001, mdev).front(), 19 + int(11027 * 612.0 / 22050));
    EXPECT_EQ(pixels(mdev), wholeBefore);                      // the device never sees the band
    EXPECT_TRUE(markedColumns(newvdra_002, mdev2).empty());    // no cursor without playback

    // No segment, no band: a recording shorter than the new segment size.
    run("open " + wavFile("short.wav", std::vector<int16_t>(3000, 3000)) + "\nsegment 4096\n");
    EXPECT_TRUE(markedColumns(newvdra_001, mdev).empty());
}

TEST_F(ListenTest, TheCursorIsDrawnOverTheScreenPictureOnly)
{
    run("open " + loadTone() + "\n");
    const std::vector<uint8_t> segmentBefore = pixels(mdev2);
    newvdra_002->setScreenMarks({-1, -1, 200, {}, {}});
    const QImage screen = onScreen(newvdra_002);
    EXPECT_EQ(markedColumns(newvdra_002, mdev2), std::vector<int>{200});
    EXPECT_EQ(QColor(screen.pixel(200, 50)), QColor(220, 30, 30));
    EXPECT_EQ(pixels(mdev2), segmentBefore);
    run("snapshot " + (dir_ / "s").string() + "\n");
    EXPECT_EQ(QImage(QString::fromStdString((dir_ / "s" / "segment.png").string())).convertToFormat(QImage::Format_RGB888),
              device(mdev2));
}

TEST_F(ListenTest, SpaceWithNothingToPlayChangesNothing)
{
    collectMessages();
    QTest::keyClick(newwin000->qwidget(), Qt::Key_Space);
    QTest::keyClick(newwin000->qwidget(), Qt::Key_Space, Qt::ShiftModifier);
    EXPECT_EQ(messages_, "");
    EXPECT_FALSE(isPlaying());
    EXPECT_EQ(run("play segment\nplay whole\n"), "");
}

TEST_F(ListenTest, WithoutASoundServerTheMessageSaysSo)
{
    if (std::getenv("QELM_TEST_PULSE_SERVER"))
        GTEST_SKIP() << "a sound server is there";
    run("open " + loadTone() + "\n");
    newwin000->qwidget()->move(300, 200);
    QApplication::processEvents();
    collectMessages();
    QTest::keyClick(newwin000->qwidget(), Qt::Key_Space);
    EXPECT_EQ(messages_, "320,220: No audio output is available\n");
    EXPECT_FALSE(isPlaying());
    EXPECT_EQ(label("newvlab_013"), "0"); // nothing else changed
    const BatchResult result = batch("play whole\n");
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.err, "qelm: test:1: no audio output is available\n");
    EXPECT_EQ(batch("play loud\n").err, "qelm: test:1: 'loud' is not 'segment' or 'whole'\n");
}

TEST_F(ListenTest, EnterAndReturnPressAFocusedButtonSpaceDoesNot)
{
    if (std::getenv("QELM_TEST_PULSE_SERVER"))
        GTEST_SKIP() << "a sound server is there";
    run("open " + loadTone() + "\ndrag 100\nrelease\n");
    QWidget* forw = newvbtn_002->qwidget();
    forw->setFocus();
    QTest::keyClick(forw, Qt::Key_Return);
    EXPECT_EQ(label("newvlab_013"), "101");
    QTest::keyClick(forw, Qt::Key_Enter);
    EXPECT_EQ(label("newvlab_013"), "102");
    collectMessages();
    QTest::keyClick(forw, Qt::Key_Space); // plays (here: says there is no output) instead
    EXPECT_EQ(label("newvlab_013"), "102");
    EXPECT_EQ(messages_, "120,120: No audio output is available\n");
}

TEST_F(ListenTest, SpacePlaysWhateverHasTheFocus)
{
    if (std::getenv("QELM_TEST_PULSE_SERVER"))
        GTEST_SKIP() << "a sound server is there";
    run("open " + loadTone() + "\ndrag 100\nrelease\n");
    for (WSCbase* widget : std::initializer_list<WSCbase*>{newvbtn_000, newvsli_000, newcomb_000, newcomb_001, newvbtn_001, newvbtn_002}) {
        collectMessages();
        messages_.clear();
        widget->qwidget()->setFocus();
        ASSERT_TRUE(widget->qwidget()->hasFocus()) << widget->getInstanceName();
        QTest::keyClick(widget->qwidget(), Qt::Key_Space);
        // No server here: asking to play gives the message; the widget itself did nothing.
        EXPECT_EQ(messages_, "120,120: No audio output is available\n") << widget->getInstanceName();
        EXPECT_EQ(label("newvlab_013"), "100") << widget->getInstanceName();
        EXPECT_EQ(text(WSCcomboBox::kClassName, "newcomb_000"), "1024");
    }
}

TEST_F(ListenTest, TheWindowPictureOfASnapshotShowsTheBand)
{
    run("open " + loadTone() + "\ndrag 11025\nrelease\nsnapshot " + (dir_ / "s").string() + "\n");
    const QImage window(QString::fromStdString((dir_ / "s" / "window.png").string()));
    const QImage whole(QString::fromStdString((dir_ / "s" / "whole.png").string()));
    // The whole-wave view stands at (140, 10) in the window; column 19 + 306 is inside the band.
    const int x = 19 + int(11025 * 612.0 / 22050) + 10, y = 1; // above the plot frame
    EXPECT_EQ(QColor(whole.pixel(x, y)), QColor(Qt::white));
    EXPECT_NE(QColor(window.pixel(140 + x, 10 + y)), QColor(Qt::white));
    EXPECT_EQ(QColor(window.pixel(140 + 40, 10 + y)), QColor(Qt::white));
}

// With the private sound server of the sound tests (QELM_TEST_PULSE_SERVER): what stops playback
// and what does not, and the cursor on the view being played.
// A picture in colour reaches the screen as it is, every pixel of every width's row ends (the
// screen's own layout is made four pixels at a time, the rest one by one).
TEST_F(ListenTest, TheScreenShowsAPicturesColoursAsTheyAre)
{
    run("open " + loadTone() + "\n");
    ASSERT_NE(mdev2, nullptr);
    for (int y = 0; y < mdev2->height(); ++y)
        for (int x = 0; x < mdev2->width(); ++x)
            mdev2->setPixel(x, y, uint8_t(x * 7), uint8_t(y * 5 + 1), uint8_t((x + y) * 3 + 2));
    newvdra_002->execProcedure(WSEV_EXPOSE);
    EXPECT_EQ(onScreen(newvdra_002), device(mdev2));
}

class ListenWithServerTest : public ListenTest {
protected:
    void SetUp() override
    {
        if (!std::getenv("QELM_TEST_PULSE_SERVER"))
            GTEST_SKIP() << "needs the private sound server (ctest starts it for the listen_gui test)";
        ListenTest::SetUp();
    }

    // Lets the event loop run for a while, as the window would.
};

TEST_F(ListenWithServerTest, WhatStopsTheSoundAndWhereTheCursorRuns)
{
    run("open " + loadTone() + "\n");
    QWidget* window = newwin000->qwidget();
    QTest::keyClick(window, Qt::Key_Space, Qt::ShiftModifier);
    ASSERT_TRUE(isPlaying());
    EXPECT_TRUE(QTest::qWaitFor([] { return newvdra_001->screenMarks().cursor >= 19; }, 3000)); // over the whole wave
    EXPECT_EQ(newvdra_002->screenMarks().cursor, -1);
    const long earlier = newvdra_001->screenMarks().cursor;
    EXPECT_TRUE(QTest::qWaitFor([earlier] { return newvdra_001->screenMarks().cursor > earlier; }, 3000)); // moving on
    run("drag 5000\nrelease\nforw\n");
    EXPECT_TRUE(isPlaying()); // moving the position does not stop it
    run("frame 32\n");
    EXPECT_FALSE(isPlaying()); // a selector does
    EXPECT_EQ(newvdra_001->screenMarks().cursor, -1);

    run("segment 4096\n"); // 93 ms of sound: long enough to be stopped
    QTest::keyClick(window, Qt::Key_Space);
    ASSERT_TRUE(isPlaying());
    EXPECT_TRUE(QTest::qWaitFor([] { return newvdra_002->screenMarks().cursor >= 19; }, 2000)); // over the segment view
    QTest::keyClick(window, Qt::Key_Space); // Space again stops it
    EXPECT_FALSE(isPlaying());
    EXPECT_EQ(newvdra_002->screenMarks().cursor, -1);

    QTest::keyClick(window, Qt::Key_Space, Qt::ShiftModifier);
    QTest::keyClick(window, Qt::Key_Escape);
    EXPECT_FALSE(isPlaying());
    QTest::keyClick(window, Qt::Key_Space, Qt::ShiftModifier);
    run("cancel\n");
    EXPECT_TRUE(isPlaying()); // a cancelled dialog loads nothing
    run("open " + loadTone() + "\n");
    EXPECT_FALSE(isPlaying()); // loading a file stops it
}

TEST_F(ListenWithServerTest, ASoundPlaysToItsEndAndTheCursorGoes)
{
    run("open " + loadTone() + "\n");
    QTest::keyClick(newwin000->qwidget(), Qt::Key_Space);
    ASSERT_TRUE(isPlaying());
    EXPECT_TRUE(QTest::qWaitFor([] { return !isPlaying(); }, 3000));
    EXPECT_EQ(newvdra_002->screenMarks().cursor, -1);
}

// An imported file plays on from the held half second (Ctrl+P); Space stops it and takes the half
// second that ends where the sound was, Escape stops it and keeps what is held.
TEST_F(ListenWithServerTest, TheImportedFilePlaysOnAndSpaceTakesWhatWasHeard)
{
    const std::string file = std::string(QELM_IMPORT_DIR) + "/seek_trap.flac";
    const int64_t start = 30 * 44100;
    ASSERT_TRUE(session::importFile(file, start).carriedOut());
    QWidget* window = newwin000->qwidget();
    QTest::keyClick(window, Qt::Key_P, Qt::ControlModifier);
    ASSERT_TRUE(isPlaying());
    ASSERT_TRUE(QTest::qWaitFor([&] { return session::heardInFile().value_or(0) > start + 30000; }, 5000));
    QTest::keyClick(window, Qt::Key_Space);
    EXPECT_FALSE(isPlaying());
    const int64_t taken = session::held().start;
    // The half second that ended where the sound was: past what was held, well before the end of 30 s.
    EXPECT_GT(taken, start + 30000 - 22050);
    EXPECT_LT(taken, start + 10 * 44100);
    EXPECT_EQ(session::heardInFile(), std::nullopt);

    QTest::keyClick(window, Qt::Key_P, Qt::ControlModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return session::heardInFile().value_or(0) > taken + 5000; }, 5000));
    QTest::keyClick(window, Qt::Key_Escape);
    EXPECT_FALSE(isPlaying());
    EXPECT_EQ(session::held().start, taken);

    // What is not an imported file does not play on.
    collectMessages();
    run("open " + loadTone() + "\n");
    collectMessages();
    QTest::keyClick(window, Qt::Key_P, Qt::ControlModifier);
    EXPECT_FALSE(isPlaying());
    EXPECT_NE(messages_.find("Only an imported file plays on (Ctrl+I imports one)"), std::string::npos) << messages_;
}

} // namespace
