#include "window/app_setup.h"

#include "window/newwin000.h"
#include "toolkit/ws.h"

#include <malloc.h>

const char* const fon[16] = {
    "13,0,0,0,400,0,0,0,128,3,2,1,1,ＭＳ ゴシック",
    "15,0,0,0,400,0,0,0,128,3,2,1,1,ＭＳ ゴシック",
    "17,0,0,0,400,0,0,0,128,3,2,1,1,ＭＳ ゴシック",
    "19,0,0,0,400,0,0,0,128,3,2,1,1,ＭＳ ゴシック",
    "22,0,0,0,400,0,0,0,128,3,2,1,1,ＭＳ ゴシック",
    "24,0,0,0,400,0,0,0,128,3,2,1,1,ＭＳ ゴシック",
    "26,0,0,0,400,0,0,0,128,3,2,1,1,ＭＳ ゴシック",
    "34,0,0,0,400,0,0,0,128,3,2,1,1,ＭＳ ゴシック",
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
};

const char* const mou[8] = {
    "0   IDC_ARROW", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
};

void _font_init_()
{
    WSGFloadFontData(fon);
}

void _mouse_init_()
{
    WSGFloadMouseCursorData(mou);
}

void setUpApplication()
{
    // Loads and selector changes free and remake the maps (up to 8 MiB). Kept in the heap, and the
    // heap kept, a new pair reuses pages already mapped instead of faulting in fresh ones.
    mallopt(M_MMAP_THRESHOLD, 64 << 20);
    mallopt(M_TRIM_THRESHOLD, 128 << 20);
    WSGFdeviceInitialize();
    WSDappDev::setInitHandler(_font_init_);
    WSDappDev::setInitHandler(_mouse_init_);
    WSGIappLocaleSet()->setDefaultEncoding(21);
    WSGIappDev()->setInstanceName("ZirevOduvad");
    WSGIappDev()->setDisplayName("Qelm");
    WSDappDev::setInitHandler(_create_win_newwin000);
}
