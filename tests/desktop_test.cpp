// The ways in that the desktop adds: drops, keys and readouts, on the offscreen platform.
#include "desktop/desktop.h"
#include "desktop/readout.h"
#include "window_fixture.h"

#include <QApplication>
#include <QHelpEvent>
#include <QMimeData>
#include <QTest>
#include <QToolTip>
#include <QUrl>

namespace {

class DesktopTest : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        installDesktopIntegration();
        WSGFsetDialogAnswers(nullptr, [this](const WSCmessageDialog& d) {
            messages_ += std::string(d.getProperty(WSNx).getString()) + "," + d.getProperty(WSNy).getString() + ": " +
                         d.getProperty(WSNlabelString).getString() + "\n";
        });
        QWidget* window = newwin000->qwidget();
        window->activateWindow();
        QApplication::setActiveWindow(window);
    }

    // Drops these URLs on the window; true when the drop was taken.
    bool drop(const QList<QUrl>& urls)
    {
        QMimeData data;
        data.setUrls(urls);
        QWidget* window = newwin000->qwidget();
        QDragEnterEvent enter(QPoint(400, 300), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(window, &enter);
        if (!enter.isAccepted())
            return false;
        QDropEvent dropEvent(QPointF(400, 300), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(window, &dropEvent);
        return dropEvent.isAccepted();
    }

    std::string messages_;
};

std::vector<int16_t> tone(long n)
{
    std::vector<int16_t> s(n);
    for (long i = 0; i < n; ++i)
        s[i] = int16_t(10000 * std::sin(0.02 * double(i)) + 700 * std::sin(0.9 * double(i)));
    return s;
}

TEST_F(DesktopTest, DroppingOneFileLoadsItAsTheDialogWould)
{
    const std::string path = wavFile("dropped file.wav", tone(6000));
    EXPECT_TRUE(drop({QUrl::fromLocalFile(QString::fromStdString(path))}));
    EXPECT_EQ(label("newvlab_000"), "dropped file.wav");
    EXPECT_EQ(label("newvlab_012"), "6000");
    const std::string stereo = writeFile("stereo.wav", wav::riff("WAVE", {wav::fmtChunk(2), wav::dataChunk(tone(10))}));
    EXPECT_TRUE(drop({QUrl::fromLocalFile(QString::fromStdString(stereo))}));
    EXPECT_EQ(messages_, "120,120: Sorry, this program is for single-channel only\n");
    EXPECT_EQ(label("newvlab_000"), "dropped file.wav");
}

TEST_F(DesktopTest, OtherDropsAreIgnored)
{
    const QString a = QString::fromStdString(wavFile("a.wav", tone(3000))), b = QString::fromStdString(wavFile("b.wav", tone(3000)));
    EXPECT_FALSE(drop({QUrl::fromLocalFile(a), QUrl::fromLocalFile(b)}));
    EXPECT_FALSE(drop({QUrl("https://example.invalid/a.wav")}));
    EXPECT_FALSE(drop({}));
    EXPECT_EQ(siii, nullptr);
    EXPECT_EQ(label("newvlab_000"), "name");
}

TEST_F(DesktopTest, KeysPressTheButtons)
{
    const std::string path = wavFile("k.wav", tone(6000));
    WSGFsetFileSelectAnswer([&](const WSCfileSelect&) { return std::optional<std::string>(path); });
    QWidget* window = newwin000->qwidget();
    QTest::keyClick(window, Qt::Key_O, Qt::ControlModifier);
    ASSERT_EQ(label("newvlab_012"), "6000");
    run("drag 100\n");
    newvbtn_000->qwidget()->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
    EXPECT_EQ(label("newvlab_013"), "101");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left);
    EXPECT_EQ(label("newvlab_013"), "99");
    EXPECT_EQ(slider(WSNvalue), "99");
}

TEST_F(DesktopTest, WithTheSliderFocusedItsOwnKeysMoveIt)
{
    const std::vector<int16_t> samples = tone(6000);
    run("open " + wavFile("k.wav", samples) + "\ndrag 100\nrelease\n");
    const std::vector<uint8_t> mapsAt100 = pixels(mdev3);
    newvsli_000->qwidget()->setFocus();
    QTest::keyClick(newvsli_000->qwidget(), Qt::Key_Right);
    // As a key press on the slider: the value changes and the move is finished, so maps follow.
    EXPECT_EQ(slider(WSNvalue), "101");
    EXPECT_EQ(label("newvlab_013"), "101");
    EXPECT_TRUE(std::equal(seliii, seliii + selsize, samples.begin() + 101));
    EXPECT_NE(pixels(mdev3), mapsAt100);
}

TEST_F(DesktopTest, ReadoutsUnderTheMouse)
{
    // Nothing before a load.
    EXPECT_EQ(readoutAt("newvdra_000", 100, 100), "");
    EXPECT_EQ(readoutAt("newvdra_001", 100, 50), "");
    const std::vector<int16_t> samples = tone(22050);
    run("open " + wavFile("r.wav", samples) + "\ndrag 2000\nrelease\n");

    // Whole wave, 650 x 100: column x shows sample trunc((x - 19) * 22050 / 612).
    EXPECT_EQ(readoutAt("newvdra_001", 19, 50), "sample 0\nvalue " + std::to_string(samples[0]));
    const long k = long((300 - 19) * 22050.0 / 612);
    EXPECT_EQ(readoutAt("newvdra_001", 300, 50), "sample " + std::to_string(k) + "\nvalue " + std::to_string(samples[k]));
    EXPECT_EQ(readoutAt("newvdra_001", 10, 50), ""); // left of the frame
    EXPECT_EQ(readoutAt("newvdra_001", 300, 1), "");  // above it
    // Segment view: sample index in the recording.
    const long j = long((100 - 19) * 1024.0 / 612);
    EXPECT_EQ(readoutAt("newvdra_002", 100, 50), "sample " + std::to_string(2000 + j) + "\nvalue " + std::to_string(samples[2000 + j]));

    // Power map, 388 x 330, 960 frames of 32 bins: pixel (11 + u, 321 - v).
    const long u = 200, v = 100, frame = long(u * 960.0 / 366), bin = long(v * 32.0 / 312);
    char expected[200];
    std::snprintf(expected, sizeof expected, "time %ld samples (%.2f ms)\nfrequency %.1f Hz\npower %.2f of 255\nphase %.3f rad",
                  2000 + frame, (2000 + frame) / 44.1, bin * 689.0625, resultPow[bin * 960 + frame],
                  (resultPhs[bin * 960 + frame] - 128) * 3.14 / 128);
    EXPECT_EQ(readoutAt("newvdra_000", 11 + u, 321 - v), expected);
    EXPECT_EQ(readoutAt("newvdra_003", 11 + u, 321 - v), expected);
    EXPECT_EQ(readoutAt("newvdra_000", 5, 100), "");
    EXPECT_EQ(readoutAt("newvdra_000", 200, 325), "");

    // Through the window: a tooltip event over the map shows that text.
    QWidget* map = newvdra_000->qwidget();
    QHelpEvent help(QEvent::ToolTip, QPoint(11 + u, 321 - v), map->mapToGlobal(QPoint(11 + u, 321 - v)));
    QApplication::sendEvent(map, &help);
    EXPECT_EQ(QToolTip::text().toStdString(), expected);
}

} // namespace
