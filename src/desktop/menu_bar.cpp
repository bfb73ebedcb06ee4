#include "desktop/menu_bar.h"

#include "desktop/channel_menu.h"
#include "desktop/command_table.h"
#include "desktop/help.h"

#include <QMenu>
#include <QKeySequence>
#include <QMenuBar>
#include <QWidget>

#include <utility>
#include <vector>

namespace {

const struct {
    Menu menu;
    const char* title;
} kMenus[] = {
    {Menu::File, "&File"}, {Menu::Sound, "&Sound"}, {Menu::Go, "&Go"}, {Menu::View, "&View"}, {Menu::Help, "&Help"},
};

} // namespace

QMenuBar* installMenuBar(QWidget* window)
{
    auto* bar = new QMenuBar(window);
    bar->setObjectName(QStringLiteral("menuBar"));
    bar->setAccessibleName(QStringLiteral("Menu bar"));
    for (const auto& entry : kMenus) {
        QMenu* menu = bar->addMenu(QString::fromUtf8(entry.title));
        menu->setAccessibleName(QString::fromUtf8(entry.title).remove(QLatin1Char('&')));
        std::vector<std::pair<QAction*, const Command*>> entries;
        for (const Command& command : commandTable())
            if (command.menu == entry.menu)
                entries.emplace_back(addCommandEntry(*menu, command, nullptr), &command);
        if (entry.menu == Menu::Sound) {
            menu->addSeparator();
            addSoundDeviceMenus(*menu);
            addChannelMenu(*menu);
        } else if (entry.menu == Menu::View) {
            menu->setObjectName(QStringLiteral("viewMenu")); // what the screen shows is added at its end
        } else if (entry.menu == Menu::Help) {
            QObject::connect(menu->addAction(QStringLiteral("The manual page: man qelm")), &QAction::triggered, showManualPlace);
        }
        // Each entry greyed or not as things are when the menu opens. No view is under the mouse
        // in the menu bar.
        QObject::connect(menu, &QMenu::aboutToShow, menu, [entries] {
            for (const auto& [action, command] : entries) {
                action->setEnabled(!command->possible || command->possible(nullptr));
                action->setShortcut(QKeySequence(command->key));
            }
        });
        // The keys shown beside the entries are the window's own shortcuts. Left on the entries of
        // a closed menu, they would be live whenever the menu bar has the keys (as after Escape
        // closes a menu), and a key with two live shortcuts does nothing.
        QObject::connect(menu, &QMenu::aboutToHide, menu, [entries] {
            for (const auto& [action, command] : entries)
                action->setShortcut(QKeySequence());
        });
        for (const auto& [action, command] : entries)
            action->setShortcut(QKeySequence());
    }
    bar->show();
    return bar;
}
