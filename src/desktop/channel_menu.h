// The Sound menu's choice of what is analysed of a file with more than one channel: the mix of its
// channels (the default), or any one of them.
#pragma once

#include <string>

class QMenu;

// A submenu that lists the choices when it opens.
void addChannelMenu(QMenu& menu);

// A channel's name: "channel 2 (right)"; for -1, "the mix of the channels".
std::string channelName(int channel, int channels);
