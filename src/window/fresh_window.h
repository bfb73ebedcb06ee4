// The window built afresh, with the analysis state back at start-up and no view picture: every test
// case and every fuzz input starts from the same window, as the program starts.
#pragma once

void buildFreshWindow();
