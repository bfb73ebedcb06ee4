// The window under gestures that interrupt, wander or arrive from elsewhere: drags that end
// without a release, drops, dialogs after the window has moved, long names, stray wheels, Tab.
#include "desktop/desktop.h"
#include "window_fixture.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QMimeData>
#include <QSlider>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <QWheelEvent>

#include <cmath>
#include <functional>

namespace {

class GesturesTest : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        installDesktopIntegration();
        QWidget* window = newwin000->qwidget();
        window->activateWindow();
        // A widget has the keyboard focus only while its window is active, so without this the
        // tests that set the focus would find that nothing has it.
        QApplication::setActiveWindow(window);
    }

    // Two sines, the faster one rising in pitch through the i * i term, so that the maps look
    // different at different positions; the peak stays within 9000 + 3000 = 12000, inside 16 bits.
    static std::vector<int16_t> tone(long n)
    {
        std::vector<int16_t> s(n);
        for (long i = 0; i < n; ++i)
            s[i] = int16_t(9000 * std::sin(0.03 * double(i)) + 3000 * std::sin(0.7 * double(i) + 0.0001 * double(i * i)));
        return s;
    }

    // The maps' pictures for a position reached by an ordinary drag and release.
    std::vector<uint8_t> mapsAt(long position)
    {
        // This moves the position and redraws the maps, so a picture needed for comparison has to
        // be taken before the call.
        run("drag " + std::to_string(position) + "\nrelease\n");
        return pixels(mdev3);
    }
};

QSlider* positionSlider() { return static_cast<QSlider*>(newvsli_000->qwidget()); }

// Ways a drag can end without the button being let go over the slider.
struct Interruption {
    const char* name;
    std::function<void()> happen;
};

TEST_F(GesturesTest, ADragThatEndsWithoutAReleaseFinishesAsOne)
{
    const std::string path = wavFile("t.wav", tone(22050));
    const Interruption interruptions[] = {
        {"Ctrl+O, then the dialog cancelled",
         [] {
             WSGFsetFileSelectAnswer([](const WSCfileSelect&) { return std::optional<std::string>(); });
             QTest::keyClick(newwin000->qwidget(), Qt::Key_O, Qt::ControlModifier);
         }},
        {"the slider loses the focus", [] { newvbtn_000->qwidget()->setFocus(); }},
        {"the window is deactivated",
         [] {
             QEvent deactivate(QEvent::WindowDeactivate);
             QApplication::sendEvent(newwin000->qwidget(), &deactivate);
         }},
        {"the window is minimised", [] { newwin000->qwidget()->showMinimized(); }},
    };
    for (const Interruption& interruption : interruptions) {
        run("open " + path + "\n");
        newwin000->qwidget()->showNormal();
        QApplication::setActiveWindow(newwin000->qwidget());
        const std::vector<uint8_t> expected = mapsAt(3000);
        // The expected picture comes from a complete drag to 3000; going back to 0 then makes sure
        // the maps no longer show it.
        mapsAt(0);
        positionSlider()->setFocus();
        positionSlider()->setSliderDown(true); // the handle pressed
        positionSlider()->setSliderPosition(3000);
        ASSERT_EQ(label("newvlab_013"), "3000") << interruption.name;
        ASSERT_NE(pixels(mdev3), expected) << interruption.name; // the maps wait for the release
        interruption.happen();
        EXPECT_FALSE(positionSlider()->isSliderDown()) << interruption.name;
        EXPECT_EQ(pixels(mdev3), expected) << interruption.name;

        // From then on every move is complete at once.
        newwin000->qwidget()->showNormal();
        positionSlider()->setFocus();
        positionSlider()->triggerAction(QAbstractSlider::SliderPageStepAdd);
        const long moved = positionSlider()->value();
        EXPECT_EQ(label("newvlab_013"), std::to_string(moved)) << interruption.name;
        // Kept first, since mapsAt redraws the maps with a drag of its own and would overwrite
        // what the page step drew.
        const std::vector<uint8_t> afterKey = pixels(mdev3);
        EXPECT_EQ(afterKey, mapsAt(moved)) << interruption.name;
    }
}

// Sends a drag carrying one file with the given actions; returns the drop's action, or
// IgnoreAction when the window did not take it.
Qt::DropAction dropOffering(const std::string& path, Qt::DropActions offered, Qt::DropAction proposed)
{
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QString::fromStdString(path))});
    QWidget* window = newwin000->qwidget();
    QDragEnterEvent enter(QPoint(400, 300), offered, &data, Qt::LeftButton, Qt::NoModifier);
    // The sender's wish replaces the action the constructor picked from those offered; the window
    // may change it, and the return value reads its final choice.
    enter.setDropAction(proposed);
    QApplication::sendEvent(window, &enter);
    if (!enter.isAccepted())
        return Qt::IgnoreAction;
    QDropEvent drop(QPointF(400, 300), offered, &data, Qt::LeftButton, Qt::NoModifier);
    drop.setDropAction(proposed);
    QApplication::sendEvent(window, &drop);
    return drop.isAccepted() ? drop.dropAction() : Qt::IgnoreAction;
}

TEST_F(GesturesTest, DropsAreTakenAsACopyNeverAsAMove)
{
    // The stereo file is refused with a message; the empty handler answers it so that no box waits
    // for a person.
    WSGFsetDialogAnswers(nullptr, [](const WSCmessageDialog&) {});
    const std::string good = wavFile("good.wav", tone(3000));
    const std::string stereo = writeFile("stereo.wav", wav::riff("WAVE", {wav::fmtChunk(2), wav::dataChunk(tone(10))}));
    const Qt::DropActions all = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
    // After a move the sender may delete its file, so a proposed move must become a copy, or a
    // link where no copy is offered; with a move alone the drop is refused. The stereo file is
    // taken as a copy too, although the program does not open such files.
    const struct {
        const std::string& path;
        Qt::DropActions offered;
        Qt::DropAction proposed, taken;
    } cases[] = {
        {good, all, Qt::MoveAction, Qt::CopyAction},
        {stereo, all, Qt::MoveAction, Qt::CopyAction},
        {good, Qt::MoveAction | Qt::LinkAction, Qt::MoveAction, Qt::LinkAction},
        {good, Qt::MoveAction, Qt::MoveAction, Qt::IgnoreAction},
    };
    for (const auto& c : cases)
        EXPECT_EQ(dropOffering(c.path, c.offered, c.proposed), c.taken) << c.path << " " << int(c.offered);
    // The import may still be running when the drop returns; the label shows the 3000 samples of
    // good.wav once it is done.
    waitForImports();
    EXPECT_EQ(label("newvlab_012"), "3000");
}

// Runs check on the modal dialog that opens during action, then closes it.
void onModalDialog(const std::function<void(QWidget*)>& check, const std::function<void()>& action)
{
    // A modal dialog keeps action from returning, so the check runs from a timer inside the
    // dialog's own event loop. action must open a single dialog: once seen is set, a second would
    // stay open and action would not return.
    bool seen = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (QWidget* dialog = QApplication::activeModalWidget(); dialog && dialog->isVisible() && !seen) {
            seen = true;
            check(dialog);
            // The cast needs a QDialog; reject ends the dialog's loop and lets action go on.
            static_cast<QDialog*>(dialog)->reject();
        }
    });
    poll.start(10);
    action();
    EXPECT_TRUE(seen);
}

TEST_F(GesturesTest, DialogsStandBesideTheWindowWhereverItWasMoved)
{
    newwin000->qwidget()->move(450, 380);
    QApplication::processEvents();
    EXPECT_EQ(text(WSCmainWindow::kClassName, "newwin000", WSNx), "450");
    EXPECT_EQ(text(WSCmainWindow::kClassName, "newwin000", WSNy), "380");

    // The file dialog, as a person meets it.
    onModalDialog(
        [](QWidget* dialog) {
            // Dialogs stand 20 to the right of the window's corner and 20 below it: 450 + 20 and
            // 380 + 20 here, while 30 and 60 further down give 50 and 80.
            EXPECT_EQ(dialog->pos(), QPoint(470, 400));
            EXPECT_EQ(dialog->windowTitle(), "select WAVE");
        },
        [] { newvbtn_000->execProcedure(WSEV_ACTIVATE); });

    // A refusal's message box: beside the window too, titled with the program's name.
    const std::string stereo = writeFile("stereo.wav", wav::riff("WAVE", {wav::fmtChunk(2), wav::dataChunk(tone(10))}));
    // The file choice is answered without a dialog from here on, so the modal widget found next is
    // the message box.
    WSGFsetFileSelectAnswer([&](const WSCfileSelect&) { return std::optional<std::string>(stereo); });
    onModalDialog(
        [](QWidget* box) {
            EXPECT_EQ(box->pos(), QPoint(470, 400));
            EXPECT_EQ(box->windowTitle(), "Qelm");
        },
        [] { newvbtn_000->execProcedure(WSEV_ACTIVATE); });

    // And so for the batch mode's view of the dialogs.
    newwin000->qwidget()->move(30, 60);
    QApplication::processEvents();
    EXPECT_EQ(run("open " + stereo + "\n"), "message (50,80): Sorry, this program is for single-channel only\n");
}

TEST_F(GesturesTest, ALongFileNameIsElidedInTheMiddleWithTheWholeNameAsTooltip)
{
    // The literal is split after \xa9 because the c of "cording" is a hexadecimal digit and would
    // be read as part of the escape.
    const std::string name = "my r\xc3\xa9" "cording \xc3\xbc \xe6\x97\xa5\xe6\x9c\xac of a rather long afternoon.wav";
    run("open " + wavFile(name, tone(3000)) + "\n");
    EXPECT_EQ(label("newvlab_000"), name);
    const auto* shown = static_cast<QLabel*>(newvlab_000->qwidget());
    const QString whole = QString::fromStdString(name);
    EXPECT_TRUE(shown->text().contains(QChar(0x2026))) << shown->text().toStdString();
    EXPECT_TRUE(shown->text().startsWith("my r")) << shown->text().toStdString();
    EXPECT_TRUE(shown->text().endsWith(".wav")) << shown->text().toStdString();
    EXPECT_LE(shown->fontMetrics().horizontalAdvance(shown->text()), shown->contentsRect().width());
    EXPECT_EQ(shown->toolTip(), whole);

    run("open " + wavFile("s.wav", tone(3000)) + "\n");
    EXPECT_EQ(shown->text(), "s.wav");
    // A name that fits needs no tooltip, and the one from the long name must be gone.
    EXPECT_EQ(shown->toolTip(), "");
}

void turnWheel(QWidget* widget, int steps)
{
    const QPointF at(widget->width() / 2.0, widget->height() / 2.0);
    // One notch is 120 units; the negative sign turns the wheel towards the user, which takes a
    // selector to its next entry, as from 1024 to 2048.
    QWheelEvent wheel(at, widget->mapToGlobal(at), QPoint(), QPoint(0, -120 * steps), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(widget, &wheel);
}

TEST_F(GesturesTest, SelectorsTakeTheWheelOnlyWithTheFocus)
{
    run("open " + wavFile("w.wav", tone(22050)) + "\ndrag 5000\nrelease\n");
    QWidget* sizes = newcomb_000->qwidget();
    newvbtn_000->qwidget()->setFocus();
    turnWheel(sizes, 1);
    EXPECT_EQ(text(WSCcomboBox::kClassName, "newcomb_000"), "1024");
    EXPECT_EQ(label("newvlab_013"), "5000"); // the user's place is kept
    sizes->setFocus();
    ASSERT_TRUE(sizes->hasFocus());
    turnWheel(sizes, 1);
    EXPECT_EQ(text(WSCcomboBox::kClassName, "newcomb_000"), "2048");
    EXPECT_EQ(selsize, 2048);
}

TEST_F(GesturesTest, TabFollowsTheLayout)
{
    newvbtn_000->qwidget()->setFocus();
    // The chain is a ring: six Tab presses from newvbtn_000 pass five other widgets and come back
    // to it, so the list has seven names with the first repeated at the end.
    std::vector<std::string> order{QApplication::focusWidget()->objectName().toStdString()};
    for (int i = 0; i < 6; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        order.push_back(QApplication::focusWidget()->objectName().toStdString());
    }
    EXPECT_EQ(order, (std::vector<std::string>{"newvbtn_000", "newvsli_000", "newcomb_000", "newcomb_001", "newvbtn_001",
                                               "newvbtn_002", "newvbtn_000"}));
}

} // namespace
