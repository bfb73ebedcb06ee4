// What a screen reader reads: every control and view has a name and a description, and the labels
// read as their meaning ("sample rate: 44100 Hz"), kept up to date as the window changes.
#pragma once

void installAccessibleNames();
