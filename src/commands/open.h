// Opening a file as the user does: "select WAVE" pressed and the path accepted in its dialog.
#pragma once

#include <string>

void openAsIfChosen(const std::string& path);
