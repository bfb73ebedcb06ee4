#include "desktop/screen_layout.h"

#include "desktop/captions.h"
#include "desktop/overview.h"
#include "desktop/readout_panel.h"
#include "desktop/scales.h"
#include "toolkit/ws.h"
#include "window/newwin000.h"

#include <QEvent>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QScreen>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QSplitter>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>
#include <string>
#include <utility>

namespace {

// The window as built stands at the board's top left; the side column, right of it, holds the
// captions above and the readout beside the maps' colour bars.
constexpr int kBuiltWidth = 800, kBuiltHeight = 600;
constexpr int kUnderBuilt = 8;              // the rest of the maps' time scale, under what is built
constexpr int kSideLeft = kBuiltWidth + 4;
constexpr int kSideLeast = 430;             // the captions' longest line
constexpr int kCaptionsBottom = 250;        // the maps' titles start under it
constexpr int kMargin = 4;
constexpr int kFrameAllowance = 32;         // a window manager's title bar and borders, before they are known

constexpr const char* kOverviewSetting = "view/overview";
constexpr const char* kScalesSetting = "view/scales";
constexpr const char* kOverviewHeightSetting = "view/overviewHeight";

struct Shown {
    bool overview = true, scales = true;
    int overviewHeight = 0;     // as the user last made it, at least overview::kLeastHeight
    QSplitter* splitter = nullptr;
    QScrollArea* lower = nullptr;
    QPointer<QAction> overviewEntry, scalesEntry; // the View menu's, checked as things are
};

Shown& shown()
{
    static Shown state;
    return state;
}

int boardHeight(bool scales) { return kBuiltHeight + (scales ? kUnderBuilt : 0); }

int keptOverviewHeight()
{
    const std::string kept = WSGFsetting(kOverviewHeightSetting);
    const int height = kept.empty() || kept.size() > 5 || kept.find_first_not_of("0123456789") != std::string::npos
                           ? 0
                           : std::stoi(kept);
    return std::clamp(height, overview::kLeastHeight, 4 * overview::kLeastHeight);
}

// The splitter's height goes first to the overview, as high as the user made it, then to the
// views up to their whole height, then to the overview again: the views scroll only where the
// window is too short for both.
void shareHeight()
{
    const Shown& s = shown();
    if (!s.overview)
        return;
    const int room = s.splitter->height() - s.splitter->handleWidth() - s.splitter->contentsMargins().top();
    if (room <= 0)
        return;
    const int lower = std::clamp(room - s.overviewHeight, 0, s.lower->maximumHeight());
    const QSignalBlocker quiet(s.splitter);
    s.splitter->setSizes({room - lower, lower});
}

// The side column follows the board's width; the built widgets never move.
void layOutBoard()
{
    const Shown& s = shown();
    QWidget* board = newwin000->board();
    const int side = std::max(kSideLeast, board->width() - kSideLeft - kMargin);
    captions()->setGeometry(kSideLeft, kMargin, side, kCaptionsBottom - kMargin);
    placeScales(s.scales);
    const QRect bars = scalesSideColumn();
    const int readoutLeft = s.scales && bars.isValid() ? bars.right() + 1 + kMargin : kSideLeft;
    readoutPanel()->setGeometry(readoutLeft, kCaptionsBottom + 4, std::max(0, kSideLeft + side - readoutLeft),
                                boardHeight(s.scales) - kCaptionsBottom - 4);
}

// Runs a layout step whenever the widget it watches changes size.
class OnResize : public QObject {
public:
    OnResize(QObject* watched, void (*step)()) : QObject(watched), step_(step) { watched->installEventFilter(this); }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Resize)
            step_();
        return false;
    }

private:
    void (*step_)();
};

void showParts()
{
    const Shown& s = shown();
    overview::strip()->setVisible(s.overview);
    QWidget* board = newwin000->board();
    board->setMinimumSize(kSideLeft + kSideLeast + kMargin, boardHeight(s.scales));
    // Whatever height the window has beyond the board's goes to the overview.
    s.lower->setMaximumHeight(boardHeight(s.scales) + 2 * s.lower->frameWidth());
    shareHeight();
    layOutBoard();
    for (auto [entry, on] : {std::pair{s.overviewEntry, s.overview}, std::pair{s.scalesEntry, s.scales}})
        if (entry) {
            const QSignalBlocker quiet(entry.data());
            entry->setChecked(on);
        }
}

void addShownParts(QMenuBar* bar)
{
    QMenu* found = bar->findChild<QMenu*>(QStringLiteral("viewMenu"));
    if (!found)
        return;
    QMenu& view = *found;
    view.addSeparator();
    QAction* strip = view.addAction(QStringLiteral("Show the overview strip"));
    strip->setCheckable(true);
    QObject::connect(strip, &QAction::toggled, screen::showOverview);
    QAction* scales = view.addAction(QStringLiteral("Show the scales"));
    scales->setCheckable(true);
    QObject::connect(scales, &QAction::toggled, screen::showScales);
    QAction* fileTime = view.addAction(QStringLiteral("Time on the scales in the whole file"));
    fileTime->setCheckable(true);
    fileTime->setChecked(fileTimeShown());
    QObject::connect(fileTime, &QAction::toggled, showFileTime);
    shown().overviewEntry = strip;
    shown().scalesEntry = scales;
}

// The window takes the screen's width, and as much of its height as it needs.
void sizeWindow(QWidget* window, QMenuBar* bar)
{
    const Shown& s = shown();
    const QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    const QRect room = screen ? screen->availableGeometry() : QRect(0, 0, 1366, 768);
    const int wanted = bar->sizeHint().height() + kMargin + (s.overview ? s.overviewHeight + s.splitter->handleWidth() : 0) +
                       boardHeight(s.scales) + newwin000->statusLine()->sizeHint().height();
    window->resize(std::max(window->minimumWidth(), room.width() - 2 * kMargin), std::min(wanted, room.height() - kFrameAllowance));
}

// Once the window manager has framed the window, the frame is known: a window taller than the
// screen's room is made to fit it. The user's own sizes after that are left as they are.
class FitOnceFramed : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* window = static_cast<QWidget*>(watched);
        if ((event->type() == QEvent::Move || event->type() == QEvent::Show) && window->frameGeometry() != window->geometry()) {
            const QRect room = window->screen()->availableGeometry(), frame = window->frameGeometry();
            const int over = frame.height() - room.height();
            if (over > 0)
                window->resize(window->width(), std::max(window->minimumHeight(), window->height() - over));
            deleteLater();
        }
        return false;
    }
};

} // namespace

void installScreenLayout(QMenuBar* bar)
{
    Shown& s = shown();
    s.overview = WSGFsetting(kOverviewSetting) != "hidden";
    s.scales = WSGFsetting(kScalesSetting) != "hidden";
    s.overviewHeight = keptOverviewHeight();
    QWidget* window = newwin000->qwidget();
    newwin000->leaveSizeToScreen();
    QWidget* board = newwin000->board();

    installScales();
    installCaptions();
    installReadoutPanel(board);

    auto* column = new QVBoxLayout(window);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    addShownParts(bar);
    column->setMenuBar(bar);

    s.splitter = new QSplitter(Qt::Vertical, window);
    s.splitter->setObjectName(QStringLiteral("screenSplitter"));
    s.splitter->setChildrenCollapsible(false);
    s.splitter->setContentsMargins(kMargin, kMargin, kMargin, 0);
    s.splitter->addWidget(overview::strip());
    s.lower = new QScrollArea(s.splitter);
    s.lower->setObjectName(QStringLiteral("builtScroll"));
    s.lower->setFrameShape(QFrame::NoFrame);
    s.lower->setFocusPolicy(Qt::NoFocus); // the keys go from the built widgets straight back to the first
    s.lower->setWidgetResizable(true);
    s.lower->setWidget(board);
    s.splitter->addWidget(s.lower);
    s.splitter->setStretchFactor(0, 1);
    s.splitter->setStretchFactor(1, 0);
    QObject::connect(s.splitter, &QSplitter::splitterMoved, [] {
        shown().overviewHeight = overview::strip()->height();
        WSGFkeepSetting(kOverviewHeightSetting, std::to_string(shown().overviewHeight));
    });
    new OnResize(s.splitter, shareHeight);
    column->addWidget(s.splitter, 1);
    column->addWidget(newwin000->statusLine());
    s.splitter->show(); // the window may be on the screen already
    s.lower->show();

    new OnResize(board, layOutBoard);
    showParts();
    window->setMinimumWidth(board->minimumWidth() + 2 * kMargin);
    sizeWindow(window, bar);
    window->installEventFilter(new FitOnceFramed(window));
}

namespace screen {

bool overviewShown() { return shown().overview; }
bool scalesShown() { return shown().scales; }

void showOverview(bool on)
{
    shown().overview = on;
    WSGFkeepSetting(kOverviewSetting, on ? "shown" : "hidden");
    showParts();
}

void showScales(bool on)
{
    shown().scales = on;
    WSGFkeepSetting(kScalesSetting, on ? "shown" : "hidden");
    showParts();
}

} // namespace screen
