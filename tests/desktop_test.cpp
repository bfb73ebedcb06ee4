// The ways in that the desktop adds: drops, keys and readouts, on the offscreen platform.
#include "commands/levels.h"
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
    waitForImports(); // looked at on a thread of its own, then opened as "select WAVE" opens it
    EXPECT_EQ(label("newvlab_000"), "dropped file.wav");
    EXPECT_EQ(label("newvlab_012"), "6000");
    const std::string stereo = writeFile("stereo.wav", wav::riff("WAVE", {wav::fmtChunk(2), wav::dataChunk(tone(10))}));
    // A file "select WAVE" refuses is imported instead.
    EXPECT_TRUE(drop({QUrl::fromLocalFile(QString::fromStdString(stereo))}));
    waitForImports();
    EXPECT_EQ(messages_, "");
    EXPECT_EQ(label("newvlab_000"), "stereo.wav 0:00.000");
    EXPECT_EQ(label("newvlab_012"), "5"); // ten samples, two channels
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

    // The wave views' plot frames span columns 19..631 (612 columns): column x shows sample
    // trunc((x - 19) * count / 612), in the recording (22050 samples) or the segment (1024, from 2000).
    const struct {
        const char* view;
        int x, y;
        long sample; // worked out by hand; -1: no readout
    } waves[] = {
        {"newvdra_001", 19, 50, 0},
        {"newvdra_001", 300, 50, 10124},  // 281 * 22050 / 612 = 10124.26
        {"newvdra_001", 630, 50, 22013},  // 611 * 22050 / 612 = 22013.97
        {"newvdra_001", 631, 50, -1},     // 612 * 22050 / 612: past the last sample
        {"newvdra_001", 10, 50, -1},      // left of the frame
        {"newvdra_001", 300, 1, -1},      // above it
        {"newvdra_002", 100, 50, 2135},   // 2000 + 81 * 1024 / 612 = 2000 + 135.53
        {"newvdra_002", 19, 50, 2000},
    };
    for (const auto& row : waves) {
        const int16_t value = row.sample < 0 ? 0 : samples[std::size_t(row.sample)];
        EXPECT_EQ(readoutAt(row.view, row.x, row.y),
                  row.sample < 0 ? ""
                                 : "sample " + std::to_string(row.sample) + "\nvalue " + std::to_string(value) + "\nlevel " +
                                       dbText(levelDbfs(std::abs(double(value)))) + " dBFS")
            << row.view << " at " << row.x << "," << row.y;
    }

    // The maps' plot frames, 366 x 312 pixels from (11, 321) upwards, show 960 frames of 32 bins
    // (segment 1024, frame 64, 689.0625 Hz a bin): pixel (11 + u, 321 - v) is frame trunc(u * 960 / 366)
    // and bin trunc(v * 32 / 312). The time is the position plus the frame.
    const struct {
        int u, v;
        long frame, bin;
        const char* where;
    } cells[] = {
        {200, 100, 524, 10, "time 2524 samples (57.23 ms)\nfrequency 6890.6 Hz"},
        {0, 0, 0, 0, "time 2000 samples (45.35 ms)\nfrequency 0.0 Hz"},
        {365, 311, 957, 31, "time 2957 samples (67.05 ms)\nfrequency 21360.9 Hz"},
    };
    for (const auto& cell : cells) {
        // Power as the map holds it (0 to 255); phase in radians from the map's scale, m = phase * 128 / 3.14 + 128.
        char values[120];
        const double power = resultPow[cell.bin * 960 + cell.frame];
        std::snprintf(values, sizeof values, "\npower %.2f of 255 (%s dB)\nphase %.3f rad", power,
                      dbText(powerMapDbfs(power, 64)).c_str(), (resultPhs[cell.bin * 960 + cell.frame] - 128) * 3.14 / 128);
        const std::string expected = cell.where + std::string(values);
        EXPECT_EQ(readoutAt("newvdra_000", 11 + cell.u, 321 - cell.v), expected) << cell.u << "," << cell.v;
        EXPECT_EQ(readoutAt("newvdra_003", 11 + cell.u, 321 - cell.v), expected) << cell.u << "," << cell.v;
    }
    EXPECT_EQ(readoutAt("newvdra_000", 5, 100), "");
    EXPECT_EQ(readoutAt("newvdra_000", 200, 325), "");
    EXPECT_EQ(readoutAt("newvdra_000", 11 + 366, 100), ""); // right of the frame

    // Through the window: a tooltip event over the map shows that text.
    QWidget* map = newvdra_000->qwidget();
    QHelpEvent help(QEvent::ToolTip, QPoint(211, 221), map->mapToGlobal(QPoint(211, 221)));
    QApplication::sendEvent(map, &help);
    EXPECT_EQ(QToolTip::text().toStdString(), readoutAt("newvdra_000", 211, 221));
    EXPECT_EQ(QToolTip::text().toStdString().substr(0, 25), "time 2524 samples (57.23 ");
}

} // namespace
