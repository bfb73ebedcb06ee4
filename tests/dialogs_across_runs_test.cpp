// The file dialogs remember the folder last used, the View menu what it shows and the overview its
// height, across runs of
// the program: two ctest entries
// (dialogs_first_run, then dialogs_second_run) share the settings folder QELM_TEST_CONFIG. The
// dialogs are the real ones; a timer plays the person, reading where each started and answering.
#include "desktop/desktop.h"
#include "desktop/overview.h"
#include "desktop/scales.h"
#include "desktop/screen_layout.h"
#include "window_fixture.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QSplitter>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <functional>
#include <utility>

namespace {

class DialogsAcrossRunsTest : public WindowTest {
protected:
    void SetUp() override
    {
        if (!std::getenv("QELM_TEST_CONFIG"))
            GTEST_SKIP() << "needs QELM_TEST_CONFIG (ctest sets it for dialogs_first_run and dialogs_second_run)";
        // The first run starts from nothing, not from what a run before it left.
        if (std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()).rfind("FirstRun", 0) == 0)
            std::filesystem::remove_all(std::getenv("QELM_TEST_CONFIG"));
        WindowTest::SetUp();
        installDesktopIntegration();
        QApplication::setActiveWindow(newwin000->qwidget());
        chosen_ = std::filesystem::path(std::getenv("QELM_TEST_CONFIG")).parent_path() / "chosen folder";
    }

    // Presses the keys; when the file dialog has opened, notes where it started and what it
    // proposes, then accepts path (or cancels when path is empty). The answer is given again until
    // the dialog takes it: right after it opens, Qt's dialog may still be reading its folder.
    void answerDialog(Qt::Key key, Qt::KeyboardModifiers modifiers, const std::string& path = {})
    {
        started_.clear();
        proposed_.clear();
        newFolderButton_ = false;
        QTimer poll;
        bool seen = false;
        QObject::connect(&poll, &QTimer::timeout, [this, &seen, path] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            if (!std::exchange(seen, true)) {
                started_ = dialog->directory().absolutePath().toStdString();
                if (!dialog->selectedFiles().isEmpty())
                    proposed_ = QFileInfo(dialog->selectedFiles().first()).fileName().toStdString();
                const auto* button = dialog->findChild<QToolButton*>(QStringLiteral("newFolderButton"));
                newFolderButton_ = button && button->isVisibleTo(dialog) && button->isEnabled();
            }
            if (path.empty()) {
                dialog->reject();
            } else {
                // Typed into the name field as a user would: selectFile() leaves the field alone
                // once it has the focus, and the dialog would then have no name to accept.
                dialog->selectFile(QString::fromStdString(path));
                if (auto* typed = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
                    typed->setText(QString::fromStdString(path));
                static_cast<QDialog*>(dialog)->accept(); // QFileDialog::accept, as the Open button does
            }
        });
        poll.start(10);
        QTest::keyClick(newwin000->qwidget(), key, modifiers); // returns once the dialog is answered
    }

    std::filesystem::path chosen_;
    std::string started_, proposed_;
    bool newFolderButton_ = false;
};

TEST_F(DialogsAcrossRunsTest, FirstRunStartsAtHomeThenInTheFolderChosen)
{
    std::filesystem::remove_all(chosen_);
    std::filesystem::create_directories(chosen_);
    const std::string file = (chosen_ / "tone.wav").string();
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(wav::monoWav(wav::ramp(3000)).data()),
                                                std::streamsize(wav::monoWav(wav::ramp(3000)).size()));

    answerDialog(Qt::Key_O, Qt::ControlModifier, file); // nothing used before: the home folder
    EXPECT_EQ(started_, QDir::homePath().toStdString());
    EXPECT_EQ(label("newvlab_000"), "tone.wav");

    answerDialog(Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier); // then where the file was
    EXPECT_EQ(started_, chosen_.string());
    EXPECT_EQ(proposed_.size(), std::string("recording-HHMMSS.wav").size());
    EXPECT_EQ(proposed_.rfind("recording-", 0), 0u);

    answerDialog(Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(started_, chosen_.string());
    EXPECT_TRUE(newFolderButton_); // the snapshot's folder can be made in the dialog
    // Each key above reached the window: after every dialog it has the keyboard again.
    EXPECT_EQ(QApplication::activeWindow(), newwin000->qwidget());

    // The overview's height, dragged taller here, is kept.
    auto* splitter = newwin000->qwidget()->findChild<QSplitter*>("screenSplitter");
    ASSERT_NE(splitter, nullptr);
    QWidget* handle = splitter->handle(1);
    ASSERT_TRUE(QTest::qWaitFor([handle] { return handle->isVisible(); }, 5000));
    const int before = overview::strip()->height();
    QTest::mousePress(handle, Qt::LeftButton, {}, QPoint(5, 2));
    QTest::mouseMove(handle, QPoint(5, 42));
    QTest::mouseRelease(handle, Qt::LeftButton, {}, QPoint(5, 42));
    EXPECT_EQ(overview::strip()->height(), before + 40);
    std::ofstream(chosen_.parent_path() / "overview height") << overview::strip()->height();

    // The View menu's choices are kept too: the strip hidden here is hidden in the next run, and
    // the scales count in the half second.
    screen::showOverview(false);
    showFileTime(false);
}

TEST_F(DialogsAcrossRunsTest, SecondRunStartsInTheFolderTheFirstChose)
{
    answerDialog(Qt::Key_O, Qt::ControlModifier);
    EXPECT_EQ(started_, chosen_.string());
    EXPECT_FALSE(screen::overviewShown());
    EXPECT_FALSE(overview::strip()->isVisible());
    EXPECT_TRUE(screen::scalesShown());
    EXPECT_FALSE(fileTimeShown());
    showFileTime(true);
    screen::showOverview(true);
    int kept = 0;
    std::ifstream(chosen_.parent_path() / "overview height") >> kept;
    EXPECT_GT(kept, overview::kLeastHeight);
    EXPECT_TRUE(QTest::qWaitFor([kept] { return overview::strip()->height() == kept; }, 5000)) << overview::strip()->height();
}

} // namespace
