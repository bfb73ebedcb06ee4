#include "desktop/screen_layout.h"

#include "desktop/captions.h"
#include "desktop/menu_bar.h"
#include "desktop/overview.h"
#include "desktop/scales.h"
#include "toolkit/ws.h"
#include "window/newwin000.h"

#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QWidget>

#include <utility>

namespace {

// The window as built keeps its place at the top left; the rest stands right of it and under it.
constexpr int kBuiltWidth = 800, kBuiltHeight = 600;
constexpr int kColumnLeft = kBuiltWidth + 4; // the right column: menu bar, strip, captions
constexpr int kColumnWidth = overview::kColumns;
constexpr int kUnderBuilt = 8;              // the rest of the maps' time scale, under what is built
constexpr int kSpace = 6;

constexpr const char* kOverviewSetting = "view/overview";
constexpr const char* kScalesSetting = "view/scales";

struct Shown {
    bool overview = true, scales = true;
    QMenuBar* bar = nullptr;
    QPointer<QAction> overviewEntry, scalesEntry; // the View menu's, checked as things are
};

Shown& shown()
{
    static Shown state;
    return state;
}

void layOut()
{
    const Shown& s = shown();
    const int barHeight = s.bar->sizeHint().height();
    s.bar->setGeometry(kBuiltWidth, 0, kColumnLeft - kBuiltWidth + kColumnWidth + kSpace, barHeight);
    int y = barHeight + 4;
    overview::strip()->move(kColumnLeft, y);
    overview::strip()->setVisible(s.overview);
    if (s.overview)
        y += overview::kHeight + kSpace;
    captions()->setGeometry(kColumnLeft, y, kColumnWidth, 250 - y);
    placeScales(s.scales);
    for (auto [entry, on] : {std::pair{s.overviewEntry, s.overview}, std::pair{s.scalesEntry, s.scales}})
        if (entry) {
            const QSignalBlocker quiet(entry.data());
            entry->setChecked(on);
        }
    QStatusBar* line = newwin000->statusLine();
    const int width = kColumnLeft + kColumnWidth + kSpace, lineTop = kBuiltHeight + (s.scales ? kUnderBuilt : 0);
    line->setGeometry(0, lineTop, width, line->sizeHint().height());
    newwin000->setScreenSize(width, lineTop + line->sizeHint().height());
}

void addShownParts(QMenu& view)
{
    QAction* strip = view.addAction(QStringLiteral("Show the overview strip"));
    strip->setCheckable(true);
    QObject::connect(strip, &QAction::toggled, screen::showOverview);
    QAction* scales = view.addAction(QStringLiteral("Show the scales"));
    scales->setCheckable(true);
    QObject::connect(scales, &QAction::toggled, screen::showScales);
    shown().overviewEntry = strip;
    shown().scalesEntry = scales;
}

} // namespace

void installScreenLayout()
{
    Shown& s = shown();
    s.overview = WSGFsetting(kOverviewSetting) != "hidden";
    s.scales = WSGFsetting(kScalesSetting) != "hidden";
    s.bar = installMenuBar(newwin000->qwidget(), addShownParts);
    installScales();
    installCaptions();
    layOut();
}

namespace screen {

bool overviewShown() { return shown().overview; }
bool scalesShown() { return shown().scales; }

void showOverview(bool on)
{
    shown().overview = on;
    WSGFkeepSetting(kOverviewSetting, on ? "shown" : "hidden");
    layOut();
}

void showScales(bool on)
{
    shown().scales = on;
    WSGFkeepSetting(kScalesSetting, on ? "shown" : "hidden");
    layOut();
}

} // namespace screen
