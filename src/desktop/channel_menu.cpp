/*
 * Builds the submenu that picks the channel to analyse, afresh at each opening, and names channels
 * for it and for other texts. A choice goes to the session first, and an imported file is read
 * again only if it is held with another channel.
 */
#include "desktop/channel_menu.h"

#include "desktop/importing.h"
#include "session/session.h"

#include <QActionGroup>
#include <QMenu>

std::string channelName(int channel, int channels)
{
    if (channel < 0)
        return "the mix of the channels";
    std::string name = "channel " + std::to_string(channel + 1);
    if (channels == 2)
        name += channel == 0 ? " (left)" : " (right)";
    return name;
}

void addChannelMenu(QMenu& menu)
{
    QMenu* channels = menu.addMenu(QStringLiteral("Channel analysed"));
    channels->setObjectName(QStringLiteral("channelMenu"));
    QObject::connect(channels, &QMenu::aboutToShow, channels, [channels] {
        channels->clear();
        const Held& held = session::held();
        const bool imported = held.source == Source::ImportedFile;
        // Before a file is imported, the choice is made for the files to come: two channels offered.
        const int count = imported ? held.format.channels : 2;
        const int chosen = imported ? held.channel : session::channelToAnalyse();
        auto* group = new QActionGroup(channels);
        // Starting at -1 puts the mix first: two channels give three entries.
        for (int channel = -1; channel < count; ++channel) {
            QString name = QString::fromStdString(channelName(channel, count));
            // channelName begins in lower case to fit inside a sentence.
            name[0] = name[0].toUpper();
            QAction* entry = channels->addAction(name);
            entry->setCheckable(true);
            entry->setChecked(channel == chosen);
            group->addAction(entry);
            QObject::connect(entry, &QAction::triggered, [channel] {
                session::analyseChannel(channel);
                const Held& now = session::held();
                // The same place in the file is imported again, so the view stays where it was.
                if (now.source == Source::ImportedFile && now.channel != channel)
                    importInBackground(now.path, now.start);
            });
        }
    });
}
