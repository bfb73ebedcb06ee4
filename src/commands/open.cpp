#include "commands/open.h"

#include "toolkit/ws.h"
#include "window/newwin000.h"

void openAsIfChosen(const std::string& path)
{
    WSCfileSelectAnswer previous = WSGFsetFileSelectAnswer([path](const WSCfileSelect&) { return std::optional<std::string>(path); });
    newvbtn_000->execProcedure(WSEV_ACTIVATE);
    WSGFsetFileSelectAnswer(std::move(previous));
}
