// Nothing happens without a word: an action that does nothing says why, and one that succeeds says
// what it did, in a note in the status line until the next action; a recording shorter than
// the segment is marked over the views that still show the last segment. All on the screen only.
#include "desktop/desktop.h"
#include "window_fixture.h"

#include <QApplication>
#include <QCursor>
#include <QHelpEvent>
#include <QImage>
#include <QStatusBar>
#include <QPixmap>
#include <QTest>
#include <QToolTip>

namespace {

class NotesTest : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        installDesktopIntegration();
        QApplication::setActiveWindow(newwin000->qwidget());
    }

    void TearDown() override
    {
        WSGFsetFolderAndQuestionAnswers(nullptr, nullptr);
        WSGFsetSaveFileSelectAnswer(nullptr);
        WindowTest::TearDown();
    }

    // Dialogs answered with these paths, after any batch run (which puts its own answers back).
    void answer(const std::string& folder, const std::string& file)
    {
        WSGFsetFolderAndQuestionAnswers([folder](const WSCfolderSelect&) { return std::optional<std::string>(folder); },
                                        [](const WSCquestionDialog&) { return true; });
        WSGFsetSaveFileSelectAnswer([file](const WSCsaveFileSelect&) { return std::optional<std::string>(file); });
    }

    // The note after the keys, pressed with the mouse over `over` (null: over the window's corner).
    std::string noteAfter(QKeyCombination keys, WSCbase* over)
    {
        QWidget* at = over ? over->qwidget() : newvbtn_000->qwidget();
        QCursor::setPos(at->mapToGlobal(QPoint(over ? 100 : 5, over ? 50 : 5)));
        QTest::keyClick(newwin000->qwidget(), keys.key(), keys.keyboardModifiers());
        return newwin000->note();
    }
};

TEST_F(NotesTest, EveryQuietActionSaysWhyAndEverySuccessWhatItDid)
{
    const std::string open = "open a file (Ctrl+O) or record one (Ctrl+R)";
    const std::string folder = (dir_ / "snap").string(), saved = (dir_ / "saved.wav").string();
    const struct {
        bool loaded;
        QKeyCombination keys;
        WSCbase** over;
        std::string note;
    } rows[] = {
        {false, QKeyCombination(Qt::Key_Space), nullptr, "Nothing to play: " + open},
        {false, Qt::SHIFT | Qt::Key_Space, nullptr, "Nothing to play: " + open},
        {false, Qt::CTRL | Qt::SHIFT | Qt::Key_S, nullptr, "Nothing to save: " + open},
        {false, Qt::CTRL | Qt::SHIFT | Qt::Key_C, reinterpret_cast<WSCbase**>(&newvdra_000), "No values copied: " + open},
        {true, Qt::CTRL | Qt::SHIFT | Qt::Key_C, nullptr, "No values copied: hold the mouse over the power or the phase map"},
        {true, Qt::CTRL | Qt::SHIFT | Qt::Key_C, reinterpret_cast<WSCbase**>(&newvdra_003), "Copied the phase map's values: 32 lines of 960"},
        {true, Qt::CTRL | Qt::Key_C, nullptr, "Copied the window's picture"},
        {true, Qt::CTRL | Qt::Key_C, reinterpret_cast<WSCbase**>(&newvdra_000), "Copied the power map's picture"},
        {true, Qt::CTRL | Qt::Key_S, nullptr, "Saved 8 files in " + folder},
        {true, Qt::CTRL | Qt::SHIFT | Qt::Key_S, nullptr, "Saved " + saved},
    };
    for (const auto& row : rows) {
        SetUp(); // a fresh window for every row
        if (row.loaded)
            run("open " + wavFile("t.wav", wav::ramp(3000)) + "\n");
        answer(folder, saved);
        EXPECT_EQ(noteAfter(row.keys, row.over ? *row.over : nullptr), row.note)
            << QKeySequence(row.keys).toString().toStdString() << (row.loaded ? ", loaded" : ", empty");
    }
}

TEST_F(NotesTest, TheNoteIsInTheStatusLineOnlyUntilTheNextAction)
{
    run("open " + wavFile("t.wav", wav::ramp(3000)) + "\n");
    QWidget* window = newwin000->qwidget();
    const QImage before = window->grab().toImage();
    const QImage built = windowAsBuilt();
    noteAfter(Qt::CTRL | Qt::SHIFT | Qt::Key_C, nullptr);
    ASSERT_EQ(newwin000->note(), "No values copied: hold the mouse over the power or the phase map");
    auto* line = window->findChild<QStatusBar*>();
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->currentMessage().toStdString(), newwin000->note());
    EXPECT_NE(window->grab().toImage(), before); // painted on the screen
    run("snapshot " + (dir_ / "s").string() + "\n");
    EXPECT_EQ(QImage(QString::fromStdString((dir_ / "s" / "window.png").string())).convertToFormat(QImage::Format_RGB32),
              built); // but in no picture of the window (as built)
    // It stays while nothing is done (no timer takes it), and goes at the next key.
    QCoreApplication::processEvents();
    EXPECT_NE(newwin000->note(), "");
    QTest::keyClick(window, Qt::Key_Right);
    EXPECT_EQ(newwin000->note(), "");
}

TEST_F(NotesTest, ARecordingShorterThanTheSegmentIsMarkedOverTheOldPictures)
{
    run("open " + wavFile("long.wav", wav::ramp(22050)) + "\nsegment 512\n");
    const std::vector<uint8_t> segmentView = pixels(mdev2), powerMap = pixels(mdev3), phaseMap = pixels(mdev4);
    run("open " + wavFile("short.wav", wav::ramp(276)) + "\n");
    const std::string why = "276 samples are shorter than the 512-sample segment; choose a shorter segment";
    // The views keep their pictures (their files stay so), and say on the screen why.
    EXPECT_EQ(pixels(mdev2), segmentView);
    EXPECT_EQ(pixels(mdev3), powerMap);
    EXPECT_EQ(pixels(mdev4), phaseMap);
    for (WSCvdrawingArea* view : {newvdra_002, newvdra_000, newvdra_003})
        EXPECT_EQ(view->screenMarks().note, why) << view->getInstanceName();
    EXPECT_EQ(newvdra_001->screenMarks().note, "");
    // Space, Ctrl+Shift+C and the readouts say why they do nothing.
    EXPECT_EQ(noteAfter(QKeyCombination(Qt::Key_Space), nullptr), "Nothing to play: " + why);
    EXPECT_EQ(noteAfter(Qt::CTRL | Qt::SHIFT | Qt::Key_C, newvdra_000), "No values copied: " + why);
    QWidget* map = newvdra_000->qwidget();
    QHelpEvent help(QEvent::ToolTip, QPoint(100, 100), map->mapToGlobal(QPoint(100, 100)));
    QApplication::sendEvent(map, &help);
    EXPECT_EQ(QToolTip::text().toStdString(), why);
    // A shorter segment takes the note away.
    run("segment 512\n");
    EXPECT_EQ(newvdra_002->screenMarks().note, why);
    run("open " + wavFile("long2.wav", wav::ramp(3000)) + "\n");
    EXPECT_EQ(newvdra_002->screenMarks().note, "");
}

} // namespace
