// The main window and its seventeen widgets.
#pragma once

class WSCmainWindow;
class WSCvbtn;
class WSCvdrawingArea;
class WSCvslider;
class WSCvlabel;
class WSCcomboBox;

extern WSCmainWindow* newwin000;
extern WSCvbtn* newvbtn_000;
extern WSCvdrawingArea* newvdra_001;
extern WSCvslider* newvsli_000;
extern WSCvdrawingArea* newvdra_002;
extern WSCvlabel* newvlab_000;
extern WSCvlabel* newvlab_005;
extern WSCvlabel* newvlab_011;
extern WSCvlabel* newvlab_012;
extern WSCvlabel* newvlab_013;
extern WSCcomboBox* newcomb_000;
extern WSCvdrawingArea* newvdra_000;
extern WSCvdrawingArea* newvdra_003;
extern WSCvlabel* newvlab_002;
extern WSCvlabel* newvlab_007;
extern WSCvbtn* newvbtn_001;
extern WSCvbtn* newvbtn_002;
extern WSCcomboBox* newcomb_001;

// Builds the window, binds the event procedures and shows it.
void _create_win_newwin000();
