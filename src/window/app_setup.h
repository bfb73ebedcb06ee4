// Start-up: the font and cursor tables, their loaders, and the application set-up.
#pragma once

extern const char* const fon[16];
extern const char* const mou[8];

void _font_init_();
void _mouse_init_();

// Device set-up, the three init handlers (fonts, cursors, main window), encoding and instance name.
void setUpApplication();
