#include "desktop/menu_bar.h"

#include "desktop/command_table.h"
#include "desktop/help.h"

#include <QMenu>
#include <QMenuBar>
#include <QWidget>

namespace {

const struct {
    Menu menu;
    const char* title;
} kMenus[] = {
    {Menu::File, "&File"}, {Menu::Sound, "&Sound"}, {Menu::Go, "&Go"}, {Menu::View, "&View"}, {Menu::Help, "&Help"},
};

} // namespace

QMenuBar* installMenuBar(QWidget* window, void (*addShownParts)(QMenu& view))
{
    auto* bar = new QMenuBar(window);
    bar->setObjectName(QStringLiteral("menuBar"));
    bar->setAccessibleName(QStringLiteral("Menu bar"));
    for (const auto& entry : kMenus) {
        QMenu* menu = bar->addMenu(QString::fromUtf8(entry.title));
        menu->setAccessibleName(QString::fromUtf8(entry.title).remove(QLatin1Char('&')));
        // Made anew each time it opens: each entry greyed or not as things are now. No view is
        // under the mouse in the menu bar.
        QObject::connect(menu, &QMenu::aboutToShow, menu, [menu, which = entry.menu, addShownParts] {
            menu->clear();
            for (const Command& command : commandTable())
                if (command.menu == which)
                    addCommandEntry(*menu, command, nullptr);
            if (which == Menu::Sound) {
                menu->addSeparator();
                addSoundDeviceMenus(*menu);
            } else if (which == Menu::View) {
                menu->addSeparator();
                addShownParts(*menu);
            } else if (which == Menu::Help) {
                QObject::connect(menu->addAction(QStringLiteral("The manual page: man qelm")), &QAction::triggered, showManualPlace);
            }
        });
    }
    bar->show();
    return bar;
}
