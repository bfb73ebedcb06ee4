// Ctrl+S, Ctrl+C and Ctrl+Shift+C on the offscreen platform: the snapshot written from the window
// is the batch mode's, byte for byte; the clipboard holds the exact pictures and the map's values.
#include "desktop/desktop.h"
#include "desktop/save_and_copy.h"
#include "window_fixture.h"

#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QFileDialog>
#include <QLineEdit>
#include <QTimer>
#include <QImage>
#include <QTest>

#include <cmath>
#include <map>

namespace {

// Keyed by file name, so the order the directory is listed in does not matter, and one comparison
// of two results covers both the set of names and every byte. A folder that is not there throws,
// which fails the test.
std::map<std::string, std::string> folderContents(const std::filesystem::path& folder)
{
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        std::ifstream in(entry.path(), std::ios::binary);
        files[entry.path().filename().string()] = std::string(std::istreambuf_iterator<char>(in), {});
    }
    return files;
}

class SaveAndCopyTest : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        installDesktopIntegration();
        // The offscreen platform has no window manager to make the window active, and Qt matches a
        // window's shortcuts only while it is.
        QApplication::setActiveWindow(newwin000->qwidget());
        std::vector<int16_t> s(22050);
        // The pitch rises all the way, from 0.01 to about 0.098 radians a sample, so a segment
        // taken at another position holds a different wave.
        for (std::size_t i = 0; i < s.size(); ++i)
            s[i] = int16_t(7000 * std::sin(0.01 * double(i) * (1 + 0.0002 * double(i))));
        run("open " + wavFile("chirp.wav", s) + "\ndrag 3000\nrelease\n");
    }

    void TearDown() override
    {
        // The answers installed by pressCtrlS hold this fixture's address, so they must go before
        // the fixture does.
        WSGFsetFolderAndQuestionAnswers(nullptr, nullptr);
        WindowTest::TearDown();
    }

    // Ctrl+S with the folder dialog answered (nothing: cancelled) and questions answered yes or no.
    void pressCtrlS(std::optional<std::string> folder, bool replace = true)
    {
        // Cleared so that a test pressing twice sees each press's texts alone. dialogs_ is not
        // cleared and gathers over presses.
        questions_.clear();
        messages_.clear();
        // The answers stay installed after this function returns, so folder and replace are
        // captured by value.
        WSGFsetFolderAndQuestionAnswers(
            [this, folder](const WSCfolderSelect& d) {
                dialogs_ += std::string(d.getProperty(WSNtitleString).getString()) + " at " + d.getProperty(WSNx).getString() + "," +
                            d.getProperty(WSNy).getString() + "\n";
                return folder;
            },
            [this, replace](const WSCquestionDialog& d) {
                questions_ += d.getProperty(WSNlabelString).getString();
                return replace;
            });
        WSGFsetDialogAnswers(nullptr, [this](const WSCmessageDialog& d) { messages_ += d.getProperty(WSNlabelString).getString(); });
        QTest::keyClick(newwin000->qwidget(), Qt::Key_S, Qt::ControlModifier);
    }

    // Texts are appended, not assigned: a second question or message within one press would show
    // in the comparison, and an empty string means none came.
    std::string dialogs_, questions_, messages_;
};

TEST_F(SaveAndCopyTest, CtrlSWritesWhatTheBatchSnapshotWrites)
{
    // No command runs between the two saves, so both see the same state.
    run("snapshot " + (dir_ / "batch").string() + "\n");
    pressCtrlS((dir_ / "window").string());
    EXPECT_EQ(dialogs_, "Save a snapshot: 8 files into a folder at 120,120\n");
    EXPECT_EQ(messages_, "");
    const auto saved = folderContents(dir_ / "window");
    EXPECT_EQ(saved.size(), 8u);
    // The window's picture is the window as built, 800 x 600: what the screen adds around it (menu
    // bar, scales, overview strip, status line) is not in a snapshot (the PNG's header gives its
    // size at bytes 16 to 23).
    ASSERT_GT(newwin000->qwidget()->width(), 800);
    ASSERT_GT(newwin000->qwidget()->height(), 600);
    const std::string& png = saved.at("window.png");
    // Guards the reads below, which reach byte 23.
    ASSERT_GT(png.size(), 24u);
    const auto number = [&png](std::size_t at) {
        // Highest byte first, as PNG stores numbers: 800 is the bytes 0, 0, 3, 32, and 3 * 256 +
        // 32 = 800. The uint8_t casts keep a byte above 127 from being sign-extended over the
        // others.
        return uint32_t(uint8_t(png[at])) << 24 | uint32_t(uint8_t(png[at + 1])) << 16 | uint32_t(uint8_t(png[at + 2])) << 8 | uint8_t(png[at + 3]);
    };
    EXPECT_EQ(number(16), 800u);
    EXPECT_EQ(number(20), 600u);
    EXPECT_EQ(saved, folderContents(dir_ / "batch"));
}

// A folder typed into the folder dialog that does not exist yet is made and chosen, not its parent.
TEST_F(SaveAndCopyTest, ATypedFolderThatDoesNotExistIsMadeAndChosen)
{
    const std::filesystem::path fresh = dir_ / "made by typing";
    // popup() below blocks until the dialog closes, so the typing is queued first and runs inside
    // the dialog's own event loop.
    QTimer::singleShot(0, [this] {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<QFileDialog*>(widget); dialog && dialog->isVisible()) {
                dialog->setDirectory(QString::fromStdString(dir_.string()));
                dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(QStringLiteral("made by typing"));
                // accept() is protected in QFileDialog, hence the call by name.
                QMetaObject::invokeMethod(dialog, "accept"); // as its Choose button does
            }
    });
    WSCfolderSelect* chooser = WSGIappFolderSelect();
    ASSERT_EQ(chooser->popup(), 1);
    EXPECT_EQ(chooser->getFolderName(), fresh.string());
    EXPECT_TRUE(std::filesystem::is_directory(fresh));
}

TEST_F(SaveAndCopyTest, CancellingWritesNothing)
{
    pressCtrlS(std::nullopt);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_), {}), 1); // chirp.wav alone
}

TEST_F(SaveAndCopyTest, AnEarlierSnapshotIsReplacedOnlyWhenTheUserSaysSo)
{
    const std::string folder = (dir_ / "out").string();
    run("snapshot " + folder + "\n");
    const auto before = folderContents(dir_ / "out");
    // Moves the position so that a new snapshot must differ. Without this, a wrongly replaced
    // folder would hold the same bytes and pass the check after "no".
    run("forw\nforw\n");
    pressCtrlS(folder, false);
    EXPECT_EQ(questions_, folder + " already holds a snapshot. Replace it?");
    EXPECT_EQ(folderContents(dir_ / "out"), before);
    pressCtrlS(folder, true);
    EXPECT_NE(folderContents(dir_ / "out"), before);
    // SetUp's drag to 3000 and two steps forward give 3002. The newline in the pattern keeps a
    // longer number from matching.
    EXPECT_NE(folderContents(dir_ / "out").at("state.txt").find("newvlab_013=3002\n"), std::string::npos);
}

TEST_F(SaveAndCopyTest, AFolderThatCannotBeWrittenGivesTheMessageAndKeepsWhatWasThere)
{
    // A plain file as the parent makes creating the folder fail whatever the user's permissions
    // are.
    const std::string file = writeFile("plain-file", {1, 2, 3});
    pressCtrlS(file + "/below");
    EXPECT_EQ(messages_, "Cannot create folder " + file + "/below: Not a directory");
    EXPECT_EQ(folderContents(dir_).at("plain-file"), std::string("\x01\x02\x03", 3));
}

QImage deviceImage(const WSDdev* dev)
{
    // The rows are packed at three bytes a pixel, so the stride is passed: QImage would otherwise
    // expect rows padded to four bytes. QImage only borrows the buffer, and copy() gives the
    // result its own pixels.
    return QImage(dev->pixels(), dev->width(), dev->height(), dev->width() * 3, QImage::Format_RGB888).copy();
}

// QImage's comparison fails on differing formats, so both sides are brought to RGB888.
QImage clipboardImage() { return QApplication::clipboard()->image().convertToFormat(QImage::Format_RGB888); }

// A key press carries no position, so the real cursor has to be moved to choose the view.
void pointAt(WSCbase* widget, QPoint at) { QCursor::setPos(widget->qwidget()->mapToGlobal(at)); }

TEST_F(SaveAndCopyTest, CtrlCCopiesTheWindowOrTheViewUnderTheMouse)
{
    QWidget* window = newwin000->qwidget();
    pointAt(newvbtn_000, QPoint(5, 5)); // over no view: the window
    const QImage before = window->grab().toImage().convertToFormat(QImage::Format_RGB888);
    QTest::keyClick(window, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(clipboardImage(), before); // without the note that says it was copied
    EXPECT_EQ(clipboardImage().size(), window->size()); // the window as the screen shows it

    for (const View& view : kViews) {
        pointAt(*view.area, QPoint(50, 40));
        // Checked first, so that a differing picture below cannot come from the cursor being over
        // another view.
        ASSERT_EQ(viewUnderMouse(), &view);
        QTest::keyClick(window, Qt::Key_C, Qt::ControlModifier);
        EXPECT_EQ(clipboardImage(), deviceImage(*view.device)) << view.instanceName;
    }
}

// The clipboard's text as rows of numbers.
std::vector<std::vector<double>> clipboardTable()
{
    std::vector<std::vector<double>> rows;
    std::istringstream text(QApplication::clipboard()->text().toStdString());
    std::string line;
    // A newline at the end of the text adds no row, but an empty line in between gives an empty
    // row, which the caller's width check catches.
    while (std::getline(text, line)) {
        rows.emplace_back();
        std::istringstream values(line);
        std::string value;
        while (std::getline(values, value, '\t'))
            rows.back().push_back(std::stod(value));
    }
    return rows;
}

TEST_F(SaveAndCopyTest, CtrlShiftCOverAMapCopiesItsValuesTopRowFirst)
{
    // The segment of 1024 less one frame of 64 gives 960 columns, and half a frame gives 32 bins.
    const long frames = 1024 - 64, bins = 32;
    for (const auto& [area, map] : {std::pair{newvdra_000, resultPow}, std::pair{newvdra_003, resultPhs}}) {
        // Otherwise the power map's table could still be there when the phase map is checked.
        QApplication::clipboard()->clear();
        pointAt(area, QPoint(100, 100));
        QTest::keyClick(newwin000->qwidget(), Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
        const auto rows = clipboardTable();
        ASSERT_EQ(long(rows.size()), bins);
        for (long row = 0; row < bins; ++row) {
            ASSERT_EQ(long(rows[row].size()), frames);
            // The map stores bin 0 first, the table the highest bin: row 0 is bin 31, so its frame
            // 5 is map[31 * 960 + 5].
            const long bin = bins - 1 - row;
            // Exact equality: the text must carry enough digits for each double to be read back
            // unchanged.
            for (long frame = 0; frame < frames; ++frame)
                ASSERT_EQ(rows[row][frame], map[bin * frames + frame]) << row << "," << frame;
        }
    }
    // Over anything else it copies nothing.
    QApplication::clipboard()->setText("kept");
    // A picture or an empty table put on the clipboard here would also displace the marker text.
    pointAt(newvdra_001, QPoint(100, 50));
    QTest::keyClick(newwin000->qwidget(), Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), "kept");
}

} // namespace
