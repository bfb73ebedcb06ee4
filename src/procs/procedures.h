// The event procedures, each registered under its own name by its own unit. The views' init and
// expose procedures and "back" and "forw" only delegate to the shared steps of proc_common.h;
// "select WAVE", the slider's two and the two selectors' carry steps of their own.
#pragma once

class WSCbase;

void wave1act_ep(WSCbase* object);
void gra1Init_ep(WSCbase* object);
void gra1Expose_ep(WSCbase* object);
void sli1valueCH_ep(WSCbase* object);
void sli1act_ep(WSCbase* object);
void gra2Init_ep(WSCbase* object);
void gra2Expose_ep(WSCbase* object);
void combo1act_ep(WSCbase* object);
void gra3init_ep(WSCbase* object);
void gra3expose_ep(WSCbase* object);
void gra4init_ep(WSCbase* object);
void gra4expose_ep(WSCbase* object);
void btn1act_ep(WSCbase* object);
void btn2act_ep(WSCbase* object);
void combo2act_ep(WSCbase* object);
