// The window explains itself: the right-click menu and the keys do the same, the keys sheet, the
// tooltips, the whole-wave view's note (on the screen only) and levels in decibels.
#include "commands/levels.h"
#include "commands/listen.h"
#include "desktop/command_table.h"
#include "desktop/desktop.h"
#include "desktop/help.h"
#include "desktop/readout.h"
#include "window_fixture.h"

#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QDialog>
#include <QHelpEvent>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QShortcut>
#include <QTest>
#include <QToolTip>

#include <cmath>

namespace {

class ExplainsItselfTest : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        installDesktopIntegration();
        QApplication::setActiveWindow(newwin000->qwidget());
        answerDialogs();
    }

    // Every dialog is answered, and noted: cancelled file dialogs, questions answered no. (A batch
    // run puts its own answers in place and takes them away when it ends.)
    void answerDialogs()
    {
        WSGFsetDialogAnswers(
            [this](const WSCfileSelect&) {
                seen_ += "file dialog\n";
                return std::optional<std::string>();
            },
            [this](const WSCmessageDialog& d) { seen_ += std::string("message: ") + d.getProperty(WSNlabelString).getString() + "\n"; });
        WSGFsetFolderAndQuestionAnswers(
            [this](const WSCfolderSelect& d) {
                seen_ += std::string("folder dialog: ") + d.getProperty(WSNtitleString).getString() + "\n";
                return std::optional<std::string>();
            },
            [this](const WSCquestionDialog& d) {
                seen_ += std::string("question: ") + d.getProperty(WSNlabelString).getString() + "\n";
                return false;
            });
        WSGFsetSaveFileSelectAnswer([this](const WSCsaveFileSelect& d) {
            seen_ += std::string("save dialog: ") + d.getProperty(WSNtitleString).getString() + "\n";
            return std::optional<std::string>();
        });
        WSGFsetAudioFileSelectAnswer([this](const WSCaudioFileSelect& d) {
            seen_ += std::string("sound file dialog: ") + d.getProperty(WSNtitleString).getString() + "\n";
            return std::optional<std::string>();
        });
    }

    void TearDown() override
    {
        WSGFsetFolderAndQuestionAnswers(nullptr, nullptr);
        WSGFsetSaveFileSelectAnswer(nullptr);
        WSGFsetAudioFileSelectAnswer(nullptr);
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (widget->objectName() == "keysSheet")
                widget->close();
        WindowTest::TearDown();
    }

    // What a command did that a person sees: dialogs, the clipboard, the keys sheet.
    std::string observed()
    {
        std::string what = seen_;
        seen_.clear();
        if (QApplication::clipboard()->text().size())
            what += "text on the clipboard, " + std::to_string(QApplication::clipboard()->text().size()) + " characters\n";
        if (!QApplication::clipboard()->image().isNull())
            what += "picture on the clipboard, " + std::to_string(QApplication::clipboard()->image().width()) + " wide\n";
        QApplication::clipboard()->clear();
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (widget->objectName() == "keysSheet" && widget->isVisible()) {
                what += "keys sheet\n";
                widget->close();
            }
        return what;
    }

    std::string seen_;
};

TEST_F(ExplainsItselfTest, EveryMenuEntryDoesWhatItsKeyDoes)
{
    run("open " + wavFile("t.wav", wav::ramp(5000)) + "\n");
    answerDialogs();
    QWidget* window = newwin000->qwidget();
    QWidget* powerMap = newvdra_000->qwidget();
    QCursor::setPos(powerMap->mapToGlobal(QPoint(100, 100))); // over the power map, for the copies
    const View* pointed = viewOf(newvdra_000);
    std::unique_ptr<QMenu> menu = makeContextMenu(pointed);
    QList<QAction*> actions; // the commands: the device submenus come after them
    for (QAction* action : menu->actions())
        if (!action->isSeparator() && !action->menu())
            actions.push_back(action);
    std::vector<const Command*> inMenu;
    for (const Command& command : commandTable())
        if (command.inMenu)
            inMenu.push_back(&command);
    ASSERT_EQ(actions.size(), qsizetype(inMenu.size()));
    // Every command that acts, with its key.
    const std::vector<std::string> names = {"Open a WAV file", "Import any sound file (half a second at a time)", "Play the segment (while live: freeze)",
                                            "Play the whole recording", "Record half a second", "Live: the maps follow the microphone (again: freeze)", "Save a snapshot", "Save the recording", "Save the two minutes kept from live",
                                            "Copy the picture (of the view under the mouse, or of the window)",
                                            "Copy the values of the map under the mouse",
                                            "Play the imported file on from here (Space: take the half second just heard)", "Overview: zoom in", "Overview: zoom out",
                                            "Overview: the whole file", "Overview: go to the held half second", "Keys and gestures", "About Qelm: its version, licence and libraries", "Quit"};
    ASSERT_EQ(inMenu.size(), names.size());
    for (std::size_t i = 0; i < inMenu.size(); ++i) {
        SCOPED_TRACE(names[i]);
        EXPECT_EQ(actions[qsizetype(i)]->text().toStdString(), names[i]);
        EXPECT_EQ(actions[qsizetype(i)]->shortcut(), QKeySequence(inMenu[i]->key));
        // Quitting is checked where it asks below, the overview's and the kept live sound's entries
        // where they have something to act on.
        if (names[i] == "Quit" || names[i].rfind("Overview: ", 0) == 0 || names[i] == "Save the two minutes kept from live")
            continue;
        // A greyed entry does nothing; its key still says why it cannot be done.
        EXPECT_EQ(actions[qsizetype(i)]->isEnabled(), names[i] != "Play the imported file on from here (Space: take the half second just heard)");
        observed();
        QTest::keyClick(window, inMenu[i]->key.key(), inMenu[i]->key.keyboardModifiers());
        const std::string byKey = observed();
        actions[qsizetype(i)]->trigger();
        const std::string byMenu = observed();
        EXPECT_FALSE(byKey.empty());
        EXPECT_EQ(byMenu, actions[qsizetype(i)]->isEnabled() ? byKey : "");
    }
}

TEST_F(ExplainsItselfTest, F1ShowsTheKeysSheetBesideTheWindow)
{
    QTest::keyClick(newwin000->qwidget(), Qt::Key_F1);
    QDialog* sheet = nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->objectName() == "keysSheet")
            sheet = static_cast<QDialog*>(widget);
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(sheet->pos(), QPoint(120, 120));
    const std::string text = sheet->findChild<QPlainTextEdit*>()->toPlainText().toStdString();
    // Every key that works in the window starts a line of the sheet.
    const QList<QShortcut*> keys = newwin000->qwidget()->findChildren<QShortcut*>();
    EXPECT_GE(keys.size(), 19);
    for (const QShortcut* key : keys) {
        const std::string name = key->key().toString(QKeySequence::PortableText).toStdString();
        EXPECT_NE(("\n" + text).find("\n" + name + "  "), std::string::npos) << name;
    }
    EXPECT_NE(text.find("\nCtrl+Shift+C          Copy the values of the map under the mouse\n"), std::string::npos);
    for (const char* gesture : {"Hold the mouse still", "Drag the slider", "Drop a file", "Right-click", "Mouse wheel", "Tab"})
        EXPECT_NE(text.find(gesture), std::string::npos) << gesture;
}

TEST_F(ExplainsItselfTest, EveryControlHasATooltipWithItsKey)
{
    const struct {
        WSCbase* control;
        const char* tip;
    } controls[] = {
        {newvbtn_000, "Open a WAV file (Ctrl+O)"},
        {newvsli_000, "Position of the segment: drag it; the maps follow when you let go (Left, Right step one sample)"},
        {newcomb_000, "Segment length in samples"},
        {newcomb_001, "Frame length in samples (sets the segment length back to 1024)"},
        {newvbtn_001, "One sample back (Left)"},
        {newvbtn_002, "One sample forward (Right)"},
    };
    for (const auto& row : controls)
        EXPECT_EQ(row.control->qwidget()->toolTip().toStdString(), row.tip);
    // A view with nothing to read off says what it shows.
    QWidget* map = newvdra_000->qwidget();
    QHelpEvent help(QEvent::ToolTip, QPoint(100, 100), map->mapToGlobal(QPoint(100, 100)));
    QApplication::sendEvent(map, &help);
    EXPECT_EQ(QToolTip::text().toStdString(), "Power of the segment over time and frequency; hold the mouse still over it to read it off");
}

// The whole-wave view's pixels as the screen shows them, with notes or without.
QImage wholeOnScreen(bool withNotes)
{
    if (withNotes)
        return newvdra_001->qwidget()->grab().toImage();
    const WSCnotesHidden hidden;
    return newvdra_001->qwidget()->grab().toImage();
}

TEST_F(ExplainsItselfTest, TheEmptyWindowSaysHowToStartOnTheScreenOnly)
{
    refreshScreenMarks();
    EXPECT_EQ(newvdra_001->screenMarks().note, "Open a file (Ctrl+O), drop one here, or record (Ctrl+R)");
    EXPECT_NE(wholeOnScreen(true), wholeOnScreen(false)); // painted on the screen
    const std::vector<uint8_t> device = pixels(mdev);
    run("snapshot " + (dir_ / "empty").string() + "\n");
    EXPECT_EQ(pixels(mdev), device);
    // The window's file is the window as built (800 x 600, without what the screen adds around it)
    // without the note.
    const QImage file(QString::fromStdString((dir_ / "empty" / "window.png").string()));
    const WSCnotesHidden hidden;
    EXPECT_EQ(file.convertToFormat(QImage::Format_RGB32), windowAsBuilt());

    run("open " + wavFile("loud.wav", wav::ramp(5000)) + "\n");
    EXPECT_EQ(newvdra_001->screenMarks().note, "");
}

// A sine at the centre of bin 8 of a 64-sample frame (5512.5 Hz), of the given amplitude.
std::vector<int16_t> sine(double amplitude)
{
    std::vector<int16_t> s(22050);
    for (std::size_t i = 0; i < s.size(); ++i)
        s[i] = int16_t(std::lround(amplitude * std::sin(2 * M_PI * 8.0 / 64.0 * double(i))));
    return s;
}

// The power readout's level in dB at the centre of the power map's bin 8 (of 32), frame 400.
double powerDbAtBin8()
{
    // Frame 400 of 960 is column trunc(400 * 366 / 960) + 1 = 153 of the plot; bin 8 of 32 is rows
    // 78..87 up from the bottom, so pixel row 321 - 82.
    const std::string text = readoutAt("newvdra_000", 11 + 153, 321 - 82);
    const std::size_t open = text.find("of 255 (");
    EXPECT_NE(open, std::string::npos) << text;
    EXPECT_NE(text.find("frequency 5512.5 Hz"), std::string::npos) << text;
    return std::stod(text.substr(open + 8));
}

TEST_F(ExplainsItselfTest, LevelsInDecibelsAtKnownLevels)
{
    const struct {
        double magnitude;
        const char* text;
    } levels[] = {{32768, "0.00"}, {32767, "0.00"}, {16384, "-6.02"}, {3277, "-20.00"}, {328, "-39.99"}, {3, "-80.77"}, {1, "-90.31"}, {0, "-inf"}};
    for (const auto& row : levels)
        EXPECT_EQ(dbText(levelDbfs(row.magnitude)), row.text) << row.magnitude;

    // A full-scale sine: peak 0 dBFS, RMS -3.01 dBFS, its bin at 0 dB.
    run("open " + wavFile("full.wav", sine(32767)) + "\nframe 64\n");
    QWidget* name = newvlab_000->qwidget();
    QHelpEvent help(QEvent::ToolTip, QPoint(5, 5), name->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(name, &help);
    EXPECT_EQ(QToolTip::text().toStdString(), "full.wav\npeak 0.00 dBFS, RMS -3.01 dBFS");
    EXPECT_NEAR(powerDbAtBin8(), 0.0, 0.05);
    EXPECT_EQ(newvdra_001->screenMarks().note, "");
    EXPECT_EQ(readoutAt("newvdra_001", 19, 50).substr(0, 8), "sample 0");

    // A sine of amplitude 3.2768 (-80 dBFS) rounds to the samples 0, 2, 3, 2, 0, -2, -3, -2: peak 3
    // (-80.77 dBFS), and a fundamental of amplitude (2 * 2 * 0.7071 + 3) / 2 = 2.914, which is
    // 20 log10(2.914 / 32768) = -81.02 dB.
    run("open " + wavFile("quiet.wav", sine(3.2768)) + "\n");
    EXPECT_NEAR(powerDbAtBin8(), -81.02, 0.1);
    // Said beside the views, in the captions: nothing covers the waveform.
    const auto* captions = newwin000->qwidget()->findChild<QLabel*>("captions");
    ASSERT_NE(captions, nullptr);
    EXPECT_NE(captions->text().toStdString().find("\nvery quiet: peak -80.77 dBFS; the views are scaled to the peak"), std::string::npos);
    EXPECT_EQ(newvdra_001->screenMarks().note, "");
    EXPECT_EQ(wholeOnScreen(true), wholeOnScreen(false));
}

// About names the version, the licence, the manual and the libraries with their versions.
TEST_F(ExplainsItselfTest, AboutSaysWhatQelmIsBuiltOnAndItsLicence)
{
    const std::string about = aboutText();
    for (const std::string& part : {std::string("Qelm 0."), std::string("GNU General Public License, version 3 or later"),
                                   std::string("man qelm"), "Qt " + std::string(qVersion()), std::string("libpulse "),
                                   std::string("libsndfile-1."), std::string("libsoxr-0."), std::string("libavformat ")})
        EXPECT_NE(about.find(part), std::string::npos) << part << " in " << about;
}

} // namespace
