/*
 * Makes each widget under the main window, stores it in its global, gives it its properties and
 * place, and binds the procedures that answer the user's actions. Small helpers carry out these
 * steps in a fixed order; the four drawing areas take their names, places and procedures from
 * kViews, the other widgets from literals. Other code reaches the widgets through the globals
 * afterwards. The window is shown last, once everything it may fire is bound.
 */
#include "window/newwin000.h"

#include "procs/procedures.h"
#include "toolkit/ws.h"
#include "window/views.h"

WSCmainWindow* newwin000 = nullptr;
WSCvbtn* newvbtn_000 = nullptr;
WSCvdrawingArea* newvdra_001 = nullptr;
WSCvslider* newvsli_000 = nullptr;
WSCvdrawingArea* newvdra_002 = nullptr;
WSCvlabel* newvlab_000 = nullptr;
WSCvlabel* newvlab_005 = nullptr;
WSCvlabel* newvlab_011 = nullptr;
WSCvlabel* newvlab_012 = nullptr;
WSCvlabel* newvlab_013 = nullptr;
WSCcomboBox* newcomb_000 = nullptr;
WSCvdrawingArea* newvdra_000 = nullptr;
WSCvdrawingArea* newvdra_003 = nullptr;
WSCvlabel* newvlab_002 = nullptr;
WSCvlabel* newvlab_007 = nullptr;
WSCvbtn* newvbtn_001 = nullptr;
WSCvbtn* newvbtn_002 = nullptr;
WSCcomboBox* newcomb_001 = nullptr;

namespace {

// A widget may carry several procedures, told apart by trigger: the slider takes 3 for each value
// change and 2 for a finished move. The name need not be unique across widgets; act_ep is bound on
// buttons, selectors and the slider.
void bind(WSCbase* widget, const char* name, int trigger, WSCprocedureFunction function, const char* functionName)
{
    auto* procedure = new WSCprocedure(name, trigger);
    procedure->setFunction(function, functionName);
    widget->addProcedure(procedure);
}

// The widget is initialized before it is returned, so callers set properties on it only after
// initialize(). The main window is the one made with a null parent.
template <class T>
T* make(WSCbase* parent, const char* instanceName)
{
    T* widget = new T(parent, instanceName);
    widget->initialize();
    return widget;
}

// Leaves the height alone, so a caller that wants another than the widget's own sets WSNheight
// afterwards, as the 18-pixel captions and the 22-pixel back and forw buttons do.
void place(WSCbase* w, short x, short y, unsigned short width)
{
    w->setPropertyV(WSNx, x);
    w->setPropertyV(WSNy, y);
    w->setPropertyV(WSNwidth, width);
}

void place(WSCbase* w, short x, short y, unsigned short width, unsigned short height)
{
    place(w, x, y, width);
    w->setPropertyV(WSNheight, height);
}

// label, name, vis, x, y, width[, height]: the order of the labels and buttons.
void labelled(WSCbase* w, const char* label, const char* name, short x, short y, unsigned short width)
{
    w->setPropertyV(WSNlabelString, label);
    w->setPropertyV(WSNname, name);
    w->setPropertyV(WSNvis, static_cast<unsigned char>(1));
    place(w, x, y, width);
}

// name, vis, x, y, width, height: the order of the drawing areas and the slider.
void area(WSCbase* w, const char* name, short x, short y, unsigned short width, unsigned short height)
{
    w->setPropertyV(WSNname, name);
    w->setPropertyV(WSNvis, static_cast<unsigned char>(1));
    place(w, x, y, width, height);
}

// A view as its row describes it: the area, then its init and expose procedures.
void view(WSCbase* parent, const View& row)
{
    // Storing the widget through the row's pointer sets the matching newvdra_ global, so viewOf()
    // can find the row from the widget before its procedures are bound.
    auto* widget = make<WSCvdrawingArea>(parent, row.instanceName);
    *row.area = widget;
    area(widget, row.instanceName, row.x, row.y, row.width, row.height);
    bind(widget, row.init.name, WSEV_INITIALIZE, row.init.function, row.init.functionName);
    bind(widget, row.expose.name, WSEV_EXPOSE, row.expose.function, row.expose.functionName);
}

// Both selectors are 58 x 20 and only the first sets a font. The label is the item shown before
// the user chooses: 1024 and 64 are also the sizes a first load works with.
void selector(WSCbase* w, const char* items, const char* label, bool withFont, const char* name, short x, short y)
{
    w->setPropertyV(WSNmenuItems, items);
    w->setPropertyV(WSNbackBlinkColor, "DEF13");
    w->setPropertyV(WSNworkBackColor, "DEF11");
    w->setPropertyV(WSNlabelString, label);
    if (withFont)
        w->setPropertyV(WSNfont, static_cast<unsigned char>(12));
    w->setPropertyV(WSNinterCur, static_cast<unsigned char>(0));
    w->setPropertyV(WSNname, name);
    place(w, x, y, 58, 20);
    w->setPropertyV(WSNvis, static_cast<unsigned char>(1));
}

} // namespace

// Overwrites the globals without deleting what they pointed to, so a rebuild has to destroy the
// old widgets first, as buildFreshWindow() does.
void _create_win_newwin000()
{
    newwin000 = make<WSCmainWindow>(nullptr, "newwin000");
    newwin000->setPropertyV(WSNname, "newwin000");
    newwin000->setPropertyV(WSNtitleString, "Qelm");
    place(newwin000, 100, 100, 800, 600);
    newwin000->setPropertyV(WSNvis, static_cast<unsigned char>(1));

    newvbtn_000 = make<WSCvbtn>(newwin000, "newvbtn_000");
    labelled(newvbtn_000, "select WAVE", "newvbtn_000", 10, 8, 120);
    bind(newvbtn_000, "act_ep", 2, wave1act_ep, "wave1act_ep");

    view(newwin000, kViews[0]);

    // The slider fits between the two wave views: the first ends at y 110, the slider runs from
    // 115 to 130, and the segment view starts at 135.
    newvsli_000 = make<WSCvslider>(newwin000, "newvsli_000");
    area(newvsli_000, "newvsli_000", 140, 115, 650, 15);
    bind(newvsli_000, "valueCH_ep", 3, sli1valueCH_ep, "sli1valueCH_ep");
    bind(newvsli_000, "act_ep", 2, sli1act_ep, "sli1act_ep");

    view(newwin000, kViews[1]);

    newvlab_000 = make<WSCvlabel>(newwin000, "newvlab_000");
    labelled(newvlab_000, "name", "newvlab_000", 10, 40, 120);
    newvlab_005 = make<WSCvlabel>(newwin000, "newvlab_005");
    labelled(newvlab_005, "sample freq", "newvlab_005", 10, 70, 120);
    newvlab_011 = make<WSCvlabel>(newwin000, "newvlab_011");
    labelled(newvlab_011, "bits per sample", "newvlab_011", 10, 100, 120);
    newvlab_012 = make<WSCvlabel>(newwin000, "newvlab_012");
    labelled(newvlab_012, "points", "newvlab_012", 10, 130, 120);
    newvlab_013 = make<WSCvlabel>(newwin000, "newvlab_013");
    labelled(newvlab_013, "position", "newvlab_013", 10, 160, 120);

    newcomb_000 = make<WSCcomboBox>(newwin000, "newcomb_000");
    selector(newcomb_000, "512,1024,2048,4096", "1024", true, "newcomb_000", 10, 190);
    bind(newcomb_000, "act_ep", 2, combo1act_ep, "combo1act_ep");

    view(newwin000, kViews[2]);

    view(newwin000, kViews[3]);

    newvlab_002 = make<WSCvlabel>(newwin000, "newvlab_002");
    labelled(newvlab_002, "time-frequency power", "newvlab_002", 10, 240, 388);
    newvlab_002->setPropertyV(WSNheight, static_cast<unsigned short>(18));
    newvlab_007 = make<WSCvlabel>(newwin000, "newvlab_007");
    labelled(newvlab_007, "time-frequency phase", "newvlab_007", 402, 240, 388);
    newvlab_007->setPropertyV(WSNheight, static_cast<unsigned short>(18));

    newvbtn_001 = make<WSCvbtn>(newwin000, "newvbtn_001");
    labelled(newvbtn_001, "back", "newvbtn_001", 10, 214, 58);
    newvbtn_001->setPropertyV(WSNheight, static_cast<unsigned short>(22));
    bind(newvbtn_001, "act_ep", 2, btn1act_ep, "btn1act_ep");
    newvbtn_002 = make<WSCvbtn>(newwin000, "newvbtn_002");
    labelled(newvbtn_002, "forw", "newvbtn_002", 73, 214, 58);
    newvbtn_002->setPropertyV(WSNheight, static_cast<unsigned short>(22));
    bind(newvbtn_002, "act_ep", 2, btn2act_ep, "btn2act_ep");

    newcomb_001 = make<WSCcomboBox>(newwin000, "newcomb_001");
    selector(newcomb_001, "32,64,128", "64", false, "newcomb_001", 72, 190);
    bind(newcomb_001, "act_ep", 2, combo2act_ep, "combo2act_ep");

    // Comes after the last bind because a drawing area fires its initialize trigger once, when it
    // is first shown; an init procedure bound later would miss it.
    newwin000->setVisible(1);
}
