// What the screen adds beside the window as built: scales whose numbers stand where the readout
// reads them, a menu bar whose entries do what their keys do, the View menu's choices, captions and
// the status line; none of it in the window as built.
#include "analysis/analysis_core.h"
#include "desktop/command_table.h"
#include "desktop/desktop.h"
#include "desktop/overview.h"
#include "desktop/readout.h"
#include "desktop/scales.h"
#include "desktop/screen_layout.h"
#include "window_fixture.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QTest>

#include <cmath>
#include <cstdio>

namespace {

class ScreenLayoutTest : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        installDesktopIntegration();
    }

    void TearDown() override
    {
        screen::showOverview(true);
        screen::showScales(true);
        WindowTest::TearDown();
    }
};

// A number of the readout's text after the given words ("frequency " gives the Hz).
double readoutNumber(const std::string& readout, const std::string& after)
{
    const std::size_t at = readout.find(after);
    return at == std::string::npos ? NAN : std::strtod(readout.c_str() + at + after.size(), nullptr);
}

struct ViewGeometry {
    long W, H, mx, my;
};

// The plot frame of a drawing area, worked out here as the views are built: 3 % margins.
ViewGeometry geometryOf(const char* view)
{
    const long W = std::stol(text(WSCvdrawingArea::kClassName, view, WSNwidth)), H = std::stol(text(WSCvdrawingArea::kClassName, view, WSNheight));
    return {W, H, 3 * W / 100, 3 * H / 100};
}

// The power map's grey g in dB, as the readout's formula has it, and the phase map's in radians.
double decibelsOfGrey(double grey, double peak, int n)
{
    const double fullScale = 32768.0 * (0.54 * n - 0.46) / (2.0 * n);
    return 10 * std::log10(std::expm1(grey * peak / 255) / (fullScale * fullScale));
}

TEST_F(ScreenLayoutTest, EveryScaleNumberStandsWhereTheReadoutReadsIt)
{
    std::vector<int16_t> sound(30000);
    for (std::size_t i = 0; i < sound.size(); ++i)
        sound[i] = int16_t(9000 * std::sin(0.3 * double(i)) + 2000 * std::sin(0.011 * double(i) * double(i) / 3000));
    run("open " + wavFile("tones.wav", sound) + "\n");
    for (const char* segment : {"512", "1024", "2048", "4096"})
        for (const char* frame : {"32", "64", "128"}) {
            SCOPED_TRACE(std::string("segment ") + segment + ", frame " + frame);
            run(std::string("frame ") + frame + "\nsegment " + segment + "\ndrag 3000\nrelease\n");
            const int rate = 44100, n = std::stoi(frame);
            const long points = std::stol(segment);
            const std::vector<ScaleLabel> labels = scaleLabels();
            int times = 0, frequencies = 0, decibels = 0, radians = 0, topEnds = 0;
            const int phaseRight = newvdra_003->qwidget()->geometry().right();
            for (const ScaleLabel& label : labels) {
                SCOPED_TRACE(std::string(label.view) + " " + label.text);
                const ViewGeometry g = geometryOf(label.view);
                const std::string view = label.view;
                const bool map = view == "newvdra_000" || view == "newvdra_003";
                if (!map && label.atRow)
                    continue; // amplitude: tested against the picture below
                const double rows = double(g.H - 2 * g.my), greyStep = 255.0 / (rows - 1);
                const double grey = double(g.H - g.my - label.at) * greyStep; // a grey bar's row: 0 at the bottom
                if (!label.atRow) {
                    // Time: the readout's sample at that column, within one column's samples (or one
                    // sample, where a column is narrower: the readout counts whole samples).
                    const std::string readout = readoutAt(label.view, label.at, int(g.H / 2));
                    ASSERT_FALSE(readout.empty());
                    const double sample = readoutNumber(readout, map ? "time " : "sample ");
                    const long shown = view == "newvdra_001" ? 30000 : view == "newvdra_002" ? points : points - n;
                    const double columnMs = 1000.0 * double(shown) / double(g.W - 2 * g.mx) / rate;
                    EXPECT_NEAR(1000.0 * sample / rate, label.value, std::max(columnMs, 1000.0 / rate) + 1e-6);
                    ++times;
                } else if (view == "newvdra_000") {
                    // Power: the label lies between the dB (by the readout's formula) of the greys
                    // one row above and below its row.
                    const double peak = powerMapPeak();
                    EXPECT_LE(decibelsOfGrey(std::max(0.0, grey - greyStep), peak, n), label.value + 1e-9);
                    EXPECT_GE(decibelsOfGrey(std::min(255.0, grey + greyStep), peak, n), label.value - 1e-9);
                    ++decibels;
                    // The bar's top end: the map's largest value, to a tenth of a decibel.
                    if (std::abs(grey - 255) < greyStep / 2) {
                        char text[32];
                        std::snprintf(text, sizeof text, "%.1f dB", decibelsOfGrey(255, peak, n));
                        EXPECT_EQ(label.text, text);
                        ++topEnds;
                    }
                } else if (label.box.left() > phaseRight + 66) {
                    // Phase: the grey of that row, in radians as the readout has it.
                    EXPECT_NEAR((grey - 128) * 3.14 / 128, label.value, greyStep * 3.14 / 128 + 1e-9);
                    ++radians;
                } else {
                    // Frequency: the readout's at that row of the map, within one row's bins.
                    const std::string readout = readoutAt(label.view, int(g.W / 2), label.at);
                    ASSERT_FALSE(readout.empty());
                    const double bins = n / 2.0, binHz = double(rate) / n;
                    EXPECT_NEAR(readoutNumber(readout, "frequency "), label.value, (std::ceil(bins / rows) + 1) * binHz);
                    ++frequencies;
                }
            }
            EXPECT_GE(times, 4);
            EXPECT_GE(frequencies, 3);
            EXPECT_GE(radians, 5);
            EXPECT_GE(decibels, 1);
            EXPECT_EQ(topEnds, 1) << "the power bar's top end is not labelled";
            // No number covers another.
            for (std::size_t i = 0; i < labels.size(); ++i)
                for (std::size_t j = i + 1; j < labels.size(); ++j)
                    EXPECT_FALSE(labels[i].box.intersects(labels[j].box)) << labels[i].text << " and " << labels[j].text;
        }
}

TEST_F(ScreenLayoutTest, TheSegmentsAndTheMapsTimeScalesCountInTheWholeFile)
{
    std::vector<int16_t> sound(44100 * 75);
    for (std::size_t i = 0; i < sound.size(); ++i)
        sound[i] = int16_t(8000 * std::sin(0.05 * double(i)));
    run("import " + wavFile("long.wav", sound) + "\nseek 70.25\nsegment 1024\ndrag 2000\nrelease\n");
    const double startMs = 70250;
    int counted = 0;
    for (const ScaleLabel& label : scaleLabels()) {
        const std::string view = label.view;
        if (label.atRow || (view != "newvdra_002" && view != "newvdra_000"))
            continue;
        SCOPED_TRACE(view + " " + label.text);
        // "1:10.296": the file's time, which the readout's sample in the half second puts there.
        ASSERT_EQ(label.text.rfind("1:10.", 0), 0u);
        EXPECT_NEAR(60000 + 1000 * std::stod(label.text.substr(2)), label.value, 1e-6);
        const ViewGeometry g = geometryOf(label.view);
        const std::string readout = readoutAt(label.view, label.at, int(g.H / 2));
        const double sample = readoutNumber(readout, view == "newvdra_000" ? "time " : "sample ");
        const double columnMs = 1000.0 * (view == "newvdra_002" ? 1024 : 1024 - 64) / double(g.W - 2 * g.mx) / 44100;
        EXPECT_NEAR(startMs + 1000.0 * sample / 44100, label.value, columnMs + 1e-6);
        ++counted;
    }
    EXPECT_GE(counted, 6);
    // The View menu's choice: milliseconds in the half second, as for a WAV file held whole.
    showFileTime(false);
    for (const ScaleLabel& label : scaleLabels())
        if (std::string(label.view) == "newvdra_002") {
            EXPECT_LT(label.value, 500) << label.text;
            EXPECT_EQ(label.text.find(':'), std::string::npos) << label.text;
        }
    showFileTime(true);
}

// The amplitude scales stand at the rows the waveform is drawn at: in the whole view's picture, a
// sine of 0.5 full scale inks the rows from its peak's to its trough's, and 0 is half way.
TEST_F(ScreenLayoutTest, TheWaveViewsAmplitudeNumbersStandAtTheRowsTheWaveIsDrawnAt)
{
    std::vector<int16_t> sound(20000);
    for (std::size_t i = 0; i < sound.size(); ++i)
        sound[i] = int16_t(std::lround(16384 * std::sin(2 * M_PI * double(i) / 400)));
    run("open " + wavFile("half.wav", sound) + "\n");
    const WSDmwindowDev* picture = mdev;
    ASSERT_NE(picture, nullptr);
    int top = -1, bottom = -1;
    for (int y = 0; y < int(picture->height()); ++y)
        for (int x = 40; x < int(picture->width()) - 40; ++x) {
            const uint8_t* p = picture->pixels() + (std::size_t(y) * picture->width() + std::size_t(x)) * 3;
            if (p[0] < 128 && p[1] < 128 && p[2] < 128) {
                top = top < 0 ? y : top;
                bottom = y;
            }
        }
    ASSERT_GT(bottom, top);
    std::vector<std::string> texts;
    for (const ScaleLabel& label : scaleLabels()) {
        if (std::string(label.view) != "newvdra_001" || !label.atRow)
            continue;
        texts.push_back(label.text);
        EXPECT_NEAR(label.at, (top + bottom) / 2.0 - label.value / 0.5 * (bottom - top) / 2.0, 1.0) << label.text;
    }
    // -0.4 would stand on the time scale's first number, which goes first.
    EXPECT_EQ(texts, (std::vector<std::string>{"-0.2", "0", "+0.2", "+0.4"}));
    // They reach the screen, at the left edge of the view, and no picture of the window.
    std::vector<std::string> drawn;
    for (const WSCvdrawingArea::ScaleTick& tick : newvdra_001->scaleTicks())
        if (tick.y >= 0)
            drawn.push_back(tick.text);
    EXPECT_EQ(drawn, texts);
}

TEST_F(ScreenLayoutTest, TheTopOfTheFrequencyScaleIsHalfTheAnalysedRate)
{
    run("open " + wavFile("t.wav", wav::ramp(5000)) + "\n");
    bool top = false;
    for (const ScaleLabel& label : scaleLabels())
        if (label.text == "22.05 kHz") {
            top = true;
            EXPECT_DOUBLE_EQ(label.value, 22050);
            EXPECT_EQ(label.at, geometryOf(label.view).my + 1); // the plot's top row
        }
    EXPECT_TRUE(top);
}

// The segment view's ticks are what its scale holds: read before anything asks the scales to follow,
// they show whether the slider's own procedures brought them along.
TEST_F(ScreenLayoutTest, TheScalesFollowTheSliderOnTheirOwn)
{
    const auto ticksOfSegmentView = [] {
        std::vector<std::string> texts;
        for (const WSCvdrawingArea::ScaleTick& tick : newvdra_002->scaleTicks())
            texts.push_back(tick.text);
        return texts;
    };
    const auto labelsOfSegmentView = [] {
        std::vector<std::string> texts;
        for (const ScaleLabel& label : scaleLabels())
            if (std::string(label.view) == "newvdra_002")
                texts.push_back(label.text);
        return texts;
    };
    run("open " + wavFile("t.wav", wav::ramp(22050)) + "\nsegment 4096\n");
    const std::vector<std::string> atStart = ticksOfSegmentView();
    EXPECT_EQ(atStart, labelsOfSegmentView());
    for (const char* moves : {"drag 9000\n", "release\n", "forw\n", "drag 17000\nrelease\n"}) {
        SCOPED_TRACE(moves);
        const std::vector<std::string> before = ticksOfSegmentView();
        run(moves);
        const std::vector<std::string> after = ticksOfSegmentView();
        EXPECT_EQ(after, labelsOfSegmentView());
        if (std::string(moves).rfind("drag", 0) == 0) {
            EXPECT_NE(after, before);
        }
    }
}

// Where a widget is in the window.
QRect inWindow(const QWidget* widget) { return QRect(widget->mapTo(newwin000->qwidget(), QPoint(0, 0)), widget->size()); }

TEST_F(ScreenLayoutTest, TheMenuBarAndTheOverviewRunAcrossTheTopAndTheBuiltWindowStandsUnderThem)
{
    QWidget* window = newwin000->qwidget();
    window->resize(1358, 688); // a 1366x720 screen, less a frame
    QTest::qWait(0);
    // The built widgets keep their built places relative to each other, on one board.
    for (WSCbase* object : WSGIappObjectList()->all()) {
        if (object->getParent() == newwin000) {
            EXPECT_EQ(object->qwidget()->pos(), QPoint(std::stoi(object->getProperty(WSNx).getString()), std::stoi(object->getProperty(WSNy).getString())))
                << object->getInstanceName();
        }
    }
    const QRect bar = inWindow(window->findChild<QMenuBar*>()), strip = inWindow(overview::strip());
    const QRect board = inWindow(newwin000->board()), line = inWindow(newwin000->statusLine());
    EXPECT_EQ(bar.topLeft(), QPoint(0, 0));
    EXPECT_EQ(bar.width(), window->width());
    EXPECT_GT(strip.top(), bar.bottom());
    EXPECT_GE(strip.width(), 1000);
    EXPECT_GE(strip.height(), overview::kLeastHeight);
    EXPECT_GE(overviewEnvelopeRows(strip.height() - overview::kAxisHeight), 48);
    EXPECT_GE(strip.height() - overview::kAxisHeight - overviewEnvelopeRows(strip.height() - overview::kAxisHeight), 96);
    EXPECT_GT(board.top(), strip.bottom());
    EXPECT_EQ(line.bottom(), window->height() - 1);
    // Beside the built window: the captions above, the colour bars and the readout beside the maps.
    const QRect captions = window->findChild<QLabel*>("captions")->geometry(), readout = window->findChild<QLabel*>("readoutPanel")->geometry();
    EXPECT_GE(captions.left(), 800);
    EXPECT_GE(readout.left(), scalesSideColumn().right());
    EXPECT_EQ(readout.right(), captions.right());
    EXPECT_GE(readout.top(), captions.bottom());
}

TEST_F(ScreenLayoutTest, TheOverviewAndTheSideColumnTakeTheWidthTheViewsNeverMove)
{
    run("open " + wavFile("t.wav", wav::ramp(30000)) + "\n");
    QWidget* window = newwin000->qwidget();
    const QRect power = inWindow(newvdra_000->qwidget()), captions = newwin000->board()->findChild<QLabel*>("captions")->geometry();
    for (const int width : {1900, 1300}) {
        SCOPED_TRACE(width);
        window->resize(width, 900);
        // Computed again one column a pixel once the width holds.
        ASSERT_TRUE(QTest::qWaitFor([] { return overview::columnCount() == overview::strip()->width(); }, 5000));
        ASSERT_TRUE(overview::waitUntilComputed(20000));
        EXPECT_EQ(overview::columns().size(), overview::strip()->width());
        EXPECT_EQ(std::count(overview::columns().made.begin(), overview::columns().made.end(), 1), overview::strip()->width());
        EXPECT_EQ(overview::strip()->width(), width - 8);
        EXPECT_EQ(inWindow(newvdra_000->qwidget()).left(), power.left());
        const QRect now = newwin000->board()->findChild<QLabel*>("captions")->geometry();
        EXPECT_EQ(now.left(), captions.left());
        EXPECT_EQ(newwin000->board()->width(), width - 8);
        EXPECT_EQ(now.right(), width - 8 - 4 - 1);
    }
    // The window's height beyond what the built window needs goes to the overview.
    const int before = overview::strip()->height();
    window->resize(1300, 1000);
    QTest::qWait(0);
    EXPECT_EQ(overview::strip()->height(), before + 100);
}

TEST_F(ScreenLayoutTest, EveryMenuBarEntryDoesWhatItsKeyDoesAndGreyedOnesNothing)
{
    std::string seen;
    // Every dialog answered, and noted (a batch run puts its own answers in place, then none).
    const auto answer = [&seen] {
        WSGFsetDialogAnswers([&seen](const WSCfileSelect&) { seen += "file dialog\n"; return std::optional<std::string>(); },
                             [&seen](const WSCmessageDialog& d) { seen += std::string("message: ") + d.getProperty(WSNlabelString).getString() + "\n"; });
        WSGFsetSaveFileSelectAnswer([&seen](const WSCsaveFileSelect& d) {
            seen += std::string("save dialog: ") + d.getProperty(WSNtitleString).getString() + "\n";
            return std::optional<std::string>();
        });
        WSGFsetFolderAndQuestionAnswers([&seen](const WSCfolderSelect& d) {
            seen += std::string("folder dialog: ") + d.getProperty(WSNtitleString).getString() + "\n";
            return std::optional<std::string>();
        }, [](const WSCquestionDialog&) { return false; });
        WSGFsetAudioFileSelectAnswer([&seen](const WSCaudioFileSelect&) { seen += "sound file dialog\n"; return std::optional<std::string>(); });
    };
    const auto observed = [&seen] {
        std::string what = std::exchange(seen, "");
        if (!QApplication::clipboard()->image().isNull())
            what += "picture on the clipboard\n";
        QApplication::clipboard()->clear();
        what += "position " + slider(WSNvalue) + ", overview " + std::to_string(overview::span().first) + " " +
                std::to_string(overview::span().count) + "\n";
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (widget->objectName() == "keysSheet" && widget->isVisible()) {
                what += "keys sheet\n";
                widget->close();
            }
        return what;
    };
    const std::string file = wavFile("t.wav", wav::ramp(30000));
    const auto reopen = [&] {
        run("open " + file + "\n");
        answer();
        ASSERT_TRUE(overview::waitUntilComputed(20000));
        observed();
    };
    reopen();
    QWidget* window = newwin000->qwidget();
    auto* bar = window->findChild<QMenuBar*>();
    int checked = 0, greyed = 0;
    for (QAction* title : bar->actions()) {
        QMenu* menu = title->menu();
        emit menu->aboutToShow();
        for (QAction* entry : menu->actions()) {
            const auto command = std::find_if(commandTable().begin(), commandTable().end(),
                                              [&](const Command& c) { return entry->text() == QString::fromUtf8(c.name); });
            // The device submenus and the View choices are no commands; quitting is tested where it
            // asks, and sound needs the sound tests' server.
            if (command == commandTable().end() || command->menu == Menu::Sound || command->key == QKeyCombination(Qt::CTRL | Qt::Key_Q))
                continue;
            SCOPED_TRACE(command->name);
            EXPECT_EQ(entry->shortcut(), QKeySequence(command->key));
            if (!entry->isEnabled()) {
                const std::string before = observed();
                entry->trigger();
                EXPECT_EQ(observed(), before);
                ++greyed;
                continue;
            }
            // A sheet closed just before leaves no window active, where a window manager would
            // give the main window its place back.
            QApplication::setActiveWindow(window);
            QTest::keyClick(window, command->key.key(), command->key.keyboardModifiers());
            const std::string byKey = observed();
            reopen();
            entry->trigger();
            EXPECT_EQ(observed(), byKey);
            reopen();
            ++checked;
        }
    }
    EXPECT_GE(checked, 12);
    EXPECT_GE(greyed, 5); // the kept live sound, the map's values (no map under the mouse), the pages of an imported file
    WSGFsetFolderAndQuestionAnswers(nullptr, nullptr);
    WSGFsetSaveFileSelectAnswer(nullptr);
    WSGFsetAudioFileSelectAnswer(nullptr);
}

TEST_F(ScreenLayoutTest, TheViewMenuHidesTheStripAndTheScales)
{
    run("open " + wavFile("t.wav", wav::ramp(5000)) + "\n");
    auto* bar = newwin000->qwidget()->findChild<QMenuBar*>();
    QMenu* view = nullptr;
    for (QAction* title : bar->actions())
        if (title->text() == "&View")
            view = title->menu();
    ASSERT_NE(view, nullptr);
    emit view->aboutToShow();
    const auto entry = [view](const char* name) {
        for (QAction* action : view->actions())
            if (action->text() == name)
                return action;
        return static_cast<QAction*>(nullptr);
    };
    ASSERT_NE(entry("Show the scales"), nullptr);
    EXPECT_TRUE(entry("Show the scales")->isChecked());
    EXPECT_FALSE(scaleLabels().empty());
    EXPECT_FALSE(newvdra_001->scaleTicks().empty());
    entry("Show the scales")->trigger();
    EXPECT_TRUE(scaleLabels().empty());
    EXPECT_TRUE(newvdra_001->scaleTicks().empty());
    EXPECT_FALSE(screen::scalesShown());
    entry("Show the overview strip")->trigger();
    EXPECT_FALSE(overview::strip()->isVisible());
    // The menu opened again shows the choices as they are; the views never move.
    emit view->aboutToShow();
    EXPECT_FALSE(entry("Show the overview strip")->isChecked());
    EXPECT_EQ(newvdra_000->qwidget()->pos(), QPoint(10, 260));
    entry("Show the overview strip")->trigger();
    entry("Show the scales")->trigger();
    EXPECT_TRUE(overview::strip()->isVisible());
    EXPECT_FALSE(scaleLabels().empty());
}

TEST_F(ScreenLayoutTest, CaptionsAndTheStatusLineSayWhatIsHeldWithUnits)
{
    QWidget* window = newwin000->qwidget();
    const QStatusBar* line = window->findChild<QStatusBar*>();
    ASSERT_NE(line, nullptr);
    const auto visibleTexts = [line] {
        std::string texts;
        for (const QLabel* label : line->findChildren<QLabel*>())
            if (label->isVisible() && !label->text().isEmpty())
                texts += label->text().toStdString() + "|";
        return texts;
    };
    EXPECT_EQ(visibleTexts(), "F1: keys and gestures, right-click: commands|");
    run("open " + wavFile("t.wav", wav::ramp(22050)) + "\nsegment 2048\ndrag 441\nrelease\n");
    EXPECT_EQ(visibleTexts(), "");
    const QLabel* captions = window->findChild<QLabel*>("captions");
    ASSERT_NE(captions, nullptr);
    const std::string position = slider(WSNvalue);
    char ms[32];
    std::snprintf(ms, sizeof ms, "%.1f ms", 1000.0 * std::stod(position) / 44100);
    EXPECT_EQ(captions->text().toStdString(), "sample rate 44100 Hz, 16 bits a sample\n"
                                              "points 22050 samples (500.0 ms)\n"
                                              "position sample " + position + " (" + ms + ")\n"
                                              "segment 2048 samples (46.4 ms), frames of 64 samples");
    // The Parts' own labels keep their texts.
    EXPECT_EQ(label("newvlab_012"), "22050");
}

} // namespace
