// The overview strip in the window, with files made by sox (see import/make_import_files.sh):
// seek_trap.flac is 82 s at 48 kHz, a sweep at -6 dBFS for 40 s, a tone at -30 dBFS for 20 s,
// pink noise at -3 dB for 2 s from 60 s, and the tone again.
#include "desktop/command_table.h"
#include "desktop/desktop.h"
#include "desktop/help.h"
#include "desktop/overview.h"
#include "desktop/overview_span.h"
#include "desktop/overview_cache.h"
#include "files/cache_folder.h"
#include "draw/overview_draw.h"
#include "import/time_text.h"
#include "window_fixture.h"

#include <QAccessible>
#include <QApplication>
#include <QMenu>
#include <QTest>
#include <QWheelEvent>

#include <cmath>
#include <sys/stat.h>
#include <cstdlib>

namespace {

const std::string kFiles = QELM_IMPORT_DIR;
const std::string kTrap = kFiles + "/seek_trap.flac";
constexpr int kRate = 48000;
constexpr int64_t kFrames = 82 * kRate;

class OverviewWindowTest : public WindowTest {
protected:
    void SetUp() override
    {
        cache_ = std::filesystem::temp_directory_path() / ("qelm-overview-cache-" + std::to_string(::getpid()));
        std::filesystem::remove_all(cache_);
        setenv("XDG_CACHE_HOME", cache_.c_str(), 1);
        WindowTest::SetUp();
        installDesktopIntegration();
        QApplication::setActiveWindow(newwin000->qwidget());
        WSGFsetDialogAnswers(nullptr, [this](const WSCmessageDialog& d) { messages_ += d.getProperty(WSNlabelString).getString(); });
    }

    void TearDown() override
    {
        WindowTest::TearDown();
        setenv("XDG_CACHE_HOME", "/proc/qelm-tests-keep-nothing", 1);
        std::filesystem::remove_all(cache_);
    }

    static void importAndWait(const std::string& path, int64_t start = 0)
    {
        ASSERT_TRUE(session::importFile(path, start).carriedOut());
        ASSERT_TRUE(overview::waitUntilComputed(20000));
    }

    static double columnOfSecond(double seconds) { return overview::columnOf(int64_t(seconds * kRate)); }

    static void wheel(double x, int notches)
    {
        QWidget* strip = overview::strip();
        const QPointF at(x, 30);
        QWheelEvent event(at, strip->mapToGlobal(at), QPoint(), QPoint(0, 120 * notches), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(strip, &event);
    }

    std::filesystem::path cache_;
    std::string messages_;
};

TEST_F(OverviewWindowTest, TheWholeFileOnAbsoluteScales)
{
    importAndWait(kTrap);
    const overview::Span span = overview::span();
    EXPECT_EQ(span.first, 0);
    EXPECT_EQ(span.count, kFrames);
    EXPECT_EQ(span.rate, kRate);
    const OverviewColumns& columns = overview::columns();
    ASSERT_EQ(columns.size(), overview::columnCount());
    EXPECT_EQ(std::count(columns.made.begin(), columns.made.end(), 1), overview::columnCount());
    EXPECT_EQ(columns.readableColumns, -1);
    // Full scale is 1: the sweep at -6 dBFS reaches 0.5, the tone at -30 dBFS 0.0316, the noise
    // beyond both.
    const auto high = [&](double seconds) { return columns.high[std::size_t(columnOfSecond(seconds))]; };
    const long sweepEnd = long(columnOfSecond(40));
    EXPECT_NEAR(*std::max_element(columns.high.begin(), columns.high.begin() + sweepEnd), 0.5, 0.01);
    EXPECT_NEAR(high(50), std::pow(10, -30 / 20.0), 0.002);
    EXPECT_GT(*std::max_element(columns.high.begin() + long(columnOfSecond(60.1)), columns.high.begin() + long(columnOfSecond(61.9))), 0.5);
    EXPECT_NEAR(high(75), std::pow(10, -30 / 20.0), 0.002);
    // The tone of 1 kHz is in band 1 kHz * 256 / 48 kHz / 2 = 2, near -30 dBFS; the bands far from it are far below.
    const float* tone = &columns.db[std::size_t(columnOfSecond(50)) * std::size_t(columns.bands)];
    EXPECT_NEAR(tone[2], -30, 1.5);
    EXPECT_LT(tone[40], -90);
}

TEST_F(OverviewWindowTest, AClickTakesTheHalfSecondCentredThereAndTheBandFollows)
{
    importAndWait(kTrap);
    const int x = int(std::lround(columnOfSecond(61)));
    QTest::mouseClick(overview::strip(), Qt::LeftButton, Qt::NoModifier, QPoint(x, 30));
    const Held held = session::held();
    ASSERT_EQ(held.source, Source::ImportedFile);
    // Centred on the clicked column's first frame, to within a column (82 s over the strip).
    const double clicked = double(overview::frameAt(x)) / kRate;
    EXPECT_NEAR(double(held.start) / 44100, clicked - 0.25, 1.0 / 44100 + 1e-9);
    EXPECT_EQ(newvlab_000->getProperty(WSNlabelString).getString(), "seek_trap.flac " + timeText(held.start));
    EXPECT_EQ(messages_, "");

    // The band is dragged by 100 pixels: the maps follow when the button is let go.
    const int bandMiddle = int(std::lround(columnOfSecond(double(held.start) / 44100 + 0.25)));
    QTest::mousePress(overview::strip(), Qt::LeftButton, Qt::NoModifier, QPoint(bandMiddle, 30));
    QMouseEvent move(QEvent::MouseMove, QPointF(bandMiddle - 100, 30), overview::strip()->mapToGlobal(QPointF(bandMiddle - 100, 30)),
                     Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(overview::strip(), &move);
    EXPECT_EQ(session::held().start, held.start) << "not before the button is let go";
    const int64_t before = held.start;
    ASSERT_GT(before, 0);
    QTest::mouseRelease(overview::strip(), Qt::LeftButton, Qt::NoModifier, QPoint(bandMiddle - 100, 30));
    const double moved = double(before - session::held().start) / 44100;
    EXPECT_NEAR(moved, 100 * 82.0 / overview::columnCount(), 0.001);
}

TEST_F(OverviewWindowTest, TheWheelZoomsAboutTheMouseDownToFiveMillisecondsAColumn)
{
    importAndWait(kTrap);
    const double x = overview::columnCount() * 0.75;
    const int64_t under = overview::frameAt(x);
    wheel(x, 1);
    EXPECT_EQ(overview::span().count, kFrames / 2);
    EXPECT_NEAR(double(overview::frameAt(x)), double(under), double(overview::span().count) / overview::columnCount() + 1);
    ASSERT_TRUE(overview::waitUntilComputed(20000));
    // Zoomed in, the columns are made anew from the file for the span shown.
    EXPECT_EQ(std::count(overview::columns().made.begin(), overview::columns().made.end(), 1), overview::columnCount());
    for (int i = 0; i < 20; ++i)
        wheel(x, 1);
    EXPECT_EQ(overview::span().count, int64_t(std::ceil(0.005 * kRate * overview::columnCount())));
    EXPECT_NEAR(double(overview::frameAt(x)), double(under), double(kFrames) / overview::columnCount());
    ASSERT_TRUE(overview::waitUntilComputed(20000));
    // At 5 ms a column the sweep's single periods show: columns go through the waveform.
    const OverviewColumns& fine = overview::columns();
    EXPECT_EQ(std::count(fine.made.begin(), fine.made.end(), 1), overview::columnCount());
    for (int i = 0; i < 10; ++i)
        wheel(x, -1);
    EXPECT_EQ(overview::span().count, kFrames);
    EXPECT_EQ(overview::span().first, 0);
}

TEST_F(OverviewWindowTest, KeysZoomShowTheBandAndPan)
{
    importAndWait(kTrap, 30 * 44100);
    QWidget* window = newwin000->qwidget();
    QTest::keyClick(window, Qt::Key_Equal, Qt::ControlModifier);
    QTest::keyClick(window, Qt::Key_Equal, Qt::ControlModifier);
    EXPECT_EQ(overview::span().count, kFrames / 4);
    // The band stays where it was on the strip.
    const double band = overview::columnOf(30 * kRate + kRate / 4);
    EXPECT_GT(band, 0);
    EXPECT_LT(band, overview::columnCount());
    const int64_t zoomedFirst = overview::span().first;
    QTest::keyClick(window, Qt::Key_Right, Qt::ControlModifier);
    EXPECT_EQ(overview::span().first, std::min<int64_t>(kFrames - kFrames / 4, zoomedFirst + kFrames / 8));
    const int64_t panned = overview::span().first;
    QTest::keyClick(window, Qt::Key_G, Qt::ControlModifier);
    EXPECT_NE(overview::span().first, panned);
    EXPECT_NEAR(overview::columnOf(30 * kRate + kRate / 4), overview::columnCount() / 2, 1);
    QTest::keyClick(window, Qt::Key_0, Qt::ControlModifier);
    EXPECT_EQ(overview::span().first, 0);
    EXPECT_EQ(overview::span().count, kFrames);
    EXPECT_FALSE(overview::computing()) << "the whole file is shown again without reading it";
}

// The menu's overview entries do what their keys do.
TEST_F(OverviewWindowTest, EveryOverviewMenuEntryDoesWhatItsKeyDoes)
{
    importAndWait(kTrap, 30 * 44100);
    std::unique_ptr<QMenu> menu = makeContextMenu(nullptr);
    int checked = 0;
    for (const Command& command : commandTable()) {
        if (!command.inMenu || std::string(command.name).rfind("Overview: ", 0) != 0)
            continue;
        SCOPED_TRACE(command.name);
        QAction* entry = nullptr;
        for (QAction* action : menu->actions())
            if (action->text().toStdString() == command.name)
                entry = action;
        ASSERT_NE(entry, nullptr);
        const auto reset = [] { // a span every entry changes
            overview::showWhole();
            overview::zoom(0.25);
            overview::pan(0.3);
        };
        reset();
        const overview::Span start = overview::span();
        QTest::keyClick(newwin000->qwidget(), command.key.key(), command.key.keyboardModifiers());
        const overview::Span byKey = overview::span();
        EXPECT_TRUE(byKey.first != start.first || byKey.count != start.count);
        reset();
        ASSERT_EQ(overview::span().first, start.first);
        entry->trigger();
        EXPECT_EQ(overview::span().first, byKey.first);
        EXPECT_EQ(overview::span().count, byKey.count);
        ++checked;
    }
    EXPECT_EQ(checked, 4);
}

TEST_F(OverviewWindowTest, AnOverviewIsKeptAndADamagedKeptOneIsMadeAgain)
{
    importAndWait(kTrap);
    EXPECT_FALSE(overview::fromCache());
    const OverviewColumns made = overview::columns();
    importAndWait(kFiles + "/long_48000_stereo.flac");
    importAndWait(kTrap); // the kept one is read on the job's thread, not the window's
    EXPECT_TRUE(overview::fromCache());
    EXPECT_EQ(overview::columns().low, made.low);
    EXPECT_EQ(overview::columns().high, made.high);
    EXPECT_EQ(overview::columns().db, made.db);

    // Every kept file damaged: the overview is made from the file again, and kept again.
    for (const auto& entry : std::filesystem::directory_iterator(cache_ / "qelm"))
        std::filesystem::resize_file(entry.path(), std::filesystem::file_size(entry.path()) / 2);
    importAndWait(kFiles + "/long_48000_stereo.flac");
    importAndWait(kTrap);
    EXPECT_FALSE(overview::fromCache());
    EXPECT_EQ(overview::columns().high, made.high);
    importAndWait(kFiles + "/long_48000_stereo.flac");
    importAndWait(kTrap);
    EXPECT_TRUE(overview::fromCache());
}

TEST_F(OverviewWindowTest, OpeningAnotherFileWhileComputingCancelsAndNothingWaits)
{
    ASSERT_TRUE(session::importFile(kTrap, 0).carriedOut());
    EXPECT_TRUE(overview::computing()) << "the import did not wait for the overview";
    // The keys work while it computes.
    QTest::keyClick(newwin000->qwidget(), Qt::Key_PageDown, Qt::ControlModifier);
    EXPECT_EQ(session::held().start, 22050);
    importAndWait(kFiles + "/long_48000_stereo.flac");
    EXPECT_EQ(overview::span().count, int64_t(std::llround(4.3 * kRate)));
    EXPECT_EQ(std::count(overview::columns().made.begin(), overview::columns().made.end(), 1), overview::columnCount());
    // The trap's cancelled overview was not kept: going back to it computes it.
    ASSERT_TRUE(session::importFile(kTrap, 0).carriedOut());
    EXPECT_FALSE(overview::fromCache());
}

// A file cut short spans the length its header states; the strip marks where reading stops.
TEST_F(OverviewWindowTest, ACutFileIsMarkedWhereItStopsBeingReadable)
{
    importAndWait(kFiles + "/cut_s24_96000_stereo.flac");
    const Held& held = session::held();
    EXPECT_EQ(overview::span().count, 3 * 96000);
    const long readable = long(std::ceil(overview::columnOf(held.format.frames)));
    EXPECT_EQ(overview::columns().readableColumns, readable);
    EXPECT_GT(readable, overview::columnCount() * 4 / 10);
    EXPECT_LT(readable, overview::columnCount() * 8 / 10);
    EXPECT_EQ(std::count(overview::columns().made.begin(), overview::columns().made.begin() + readable - 1, 1), readable - 1);

    EXPECT_EQ(overview::note(), "cut short at " + timeText(held.format.frames * 44100 / 96000) + ": the rest cannot be read");

    // An Ogg file cut before its last page states no length: all of what can be read is shown,
    // and the note says its end is missing.
    importAndWait(kFiles + "/cut_vorbis_48000_stereo.ogg");
    EXPECT_EQ(overview::columns().readableColumns, -1);
    EXPECT_EQ(std::count(overview::columns().made.begin(), overview::columns().made.end(), 1), overview::columnCount());
    EXPECT_EQ(overview::note(), "cut short at " + timeText(overview::span().frames * 44100 / 48000) + ": its end is missing");

    // ADTS AAC states no length: FFmpeg's guess from the bit rate is a little long. The file is not
    // cut for that: nothing is marked.
    importAndWait(kFiles + "/aac_44100_stereo.aac");
    EXPECT_EQ(overview::columns().readableColumns, -1);
    EXPECT_EQ(overview::note(), "");

    // Read back from the cache folder, the Ogg file is still said to be cut.
    importAndWait(kFiles + "/cut_vorbis_48000_stereo.ogg");
    EXPECT_TRUE(overview::fromCache());
    EXPECT_EQ(overview::columns().readableColumns, -1);
    EXPECT_EQ(overview::note(), "cut short at " + timeText(overview::span().frames * 44100 / 48000) + ": its end is missing");
}

TEST_F(OverviewWindowTest, NothingLongHeldLeavesTheStripSayingWhatItIsFor)
{
    EXPECT_EQ(overview::span().rate, 0);
    // The sentence is whole: nothing of it reaches the strip's edges, where it would be cut off.
    const QImage strip = overview::strip()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    int inked = 0;
    for (int y = 0; y < strip.height() - overview::kAxisHeight; ++y) {
        for (int x : {0, 1, 2, strip.width() - 3, strip.width() - 2, strip.width() - 1})
            EXPECT_EQ(strip.pixel(x, y), qRgb(235, 235, 235)) << x << "," << y;
        for (int x = 0; x < strip.width(); ++x)
            inked += strip.pixel(x, y) != qRgb(235, 235, 235);
    }
    EXPECT_GT(inked, 0) << "no sentence at all";
    EXPECT_EQ(overview::strip()->accessibleName().toStdString(), "Overview of the whole recording");
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(overview::strip());
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->role(), QAccessible::Chart);
    EXPECT_EQ(accessible->text(QAccessible::Name).toStdString(), "Overview of the whole recording");
    importAndWait(kTrap);
    EXPECT_EQ(overview::span().rate, kRate);
    session::open(wavFile("short.wav", std::vector<int16_t>(1000, 5)));
    // A WAV file "select WAVE" reads is shown too: all of it, the band at its start.
    ASSERT_TRUE(overview::waitUntilComputed(20000));
    EXPECT_EQ(overview::span().count, 1000);
}

// What lies in the cache folder may be anyone's: a FIFO at the entry's name, or an entry with a
// good checksum that states an impossible length, is passed over, the file read again, and kept.
TEST_F(OverviewWindowTest, AHostileKeptEntryIsPassedOverAndMadeAgain)
{
    importAndWait(kTrap);
    const OverviewColumns made = overview::columns();
    const CacheFolder folder((cache_ / "qelm").string(), 64ull << 20);
    const std::string key = overviewCacheKey(kTrap, overview::columnCount());
    const struct {
        const char* what;
        std::function<void()> plant;
    } cases[] = {
        {"a FIFO", [&] {
             std::filesystem::remove(folder.pathOf(key));
             ASSERT_EQ(::mkfifo(folder.pathOf(key).c_str(), 0600), 0);
         }},
        {"2^62 frames", [&] { ASSERT_TRUE(folder.write(key, packOverview({kRate, int64_t(1) << 62, -1, made}))); }},
        {"a rate of 0", [&] { ASSERT_TRUE(folder.write(key, packOverview({0, kFrames, -1, made}))); }},
        {"readable past the end", [&] { ASSERT_TRUE(folder.write(key, packOverview({kRate, kFrames, kFrames + 1, made}))); }},
        {"a value not a number", [&] {
             OverviewColumns spoilt = made;
             spoilt.db[77] = std::nanf("");
             ASSERT_TRUE(folder.write(key, packOverview({kRate, kFrames, -1, spoilt})));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        importAndWait(kFiles + "/long_48000_stereo.flac");
        c.plant();
        importAndWait(kTrap);
        EXPECT_FALSE(overview::fromCache());
        EXPECT_EQ(overview::span().count, kFrames);
        EXPECT_EQ(overview::columns().db, made.db);
        importAndWait(kFiles + "/long_48000_stereo.flac");
        importAndWait(kTrap);
        EXPECT_TRUE(overview::fromCache()) << "kept again";
    }
}

} // namespace

// The arithmetic between the file's frames and the strip's columns, worked by hand: 4,000 frames
// from frame 1,000 on 400 columns, in a file of 10,000.
TEST(StripSpanTest, FramesAndColumnsZoomPanAndDrag)
{
    const StripSpan span{1000, 4000, 400};
    EXPECT_DOUBLE_EQ(span.columnOf(1000), 0);
    EXPECT_DOUBLE_EQ(span.columnOf(3000), 200);
    EXPECT_EQ(span.frameAt(200), 3000);
    EXPECT_EQ(span.frameAt(0.5), 1005);
    const struct {
        const char* what;
        StripSpan got;
        int64_t first, count;
    } cases[] = {
        // Half as long about column 100 (frame 2,000), which stays under it: 2,000 - 100 * 2,000 / 400.
        {"zoom in about column 100", span.zoomedAbout(0.5, 100, 10000, 100), 1500, 2000},
        {"zoom in past the finest", span.zoomedAbout(0.001, 100, 10000, 100), 1975, 100},
        {"zoom out past the file", span.zoomedAbout(100, 100, 10000, 100), 0, 10000},
        {"half a page later", span.pannedBy(0.5, 10000), 3000, 4000},
        {"ten pages later: the end", span.pannedBy(10, 10000), 6000, 4000},
        {"centred on frame 9,000: the end", span.centredOn(9000, 10000), 6000, 4000},
        {"centred on frame 3,500", span.centredOn(3500, 10000), 1500, 4000},
        {"dragged 40 columns right: earlier", span.draggedBy(40, 10000), 600, 4000},
        {"dragged far left: the end", span.draggedBy(-1000, 10000), 6000, 4000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.got.first, c.first);
        EXPECT_EQ(c.got.count, c.count);
        EXPECT_EQ(c.got.columns, 400);
    }
}
