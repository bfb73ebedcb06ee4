#include "commands/open.h"

#include "files/replace_files.h"
#include "state/wave_writer.h"
#include "toolkit/ws.h"
#include "window/newwin000.h"

#include <cstdlib>
#include <unistd.h>

namespace {

bool opening = false;

// A file name of at most 255 bytes: a long name loses the end of its first part, cut between
// characters, and keeps what follows its last space (an excerpt's start).
std::string fitFileName(const std::string& name)
{
    constexpr std::size_t kLongest = 255;
    if (name.size() <= kLongest)
        return name;
    const std::size_t space = name.find_last_of(' ');
    const std::string tail = space == std::string::npos || name.size() - space > 64 ? "" : name.substr(space);
    std::size_t keep = kLongest - tail.size();
    while (keep > 0 && (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80)
        --keep;
    return name.substr(0, keep) + tail;
}

} // namespace

void openAsIfChosen(const std::string& path)
{
    WSCfileSelectAnswer previous = WSGFsetFileSelectAnswer([path](const WSCfileSelect&) { return std::optional<std::string>(path); });
    newvbtn_000->execProcedure(WSEV_ACTIVATE);
    WSGFsetFileSelectAnswer(std::move(previous));
}

std::optional<std::string> openSamplesAs(const std::string& name, const std::vector<int16_t>& samples)
{
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/qelm-samples-XXXXXX";
    std::vector<char> folder(pattern.begin(), pattern.end());
    folder.push_back('\0');
    if (!::mkdtemp(folder.data()))
        return std::string("no temporary folder");
    const std::string dir = folder.data(), fileName = fitFileName(name);
    const std::optional<FileError> problem =
        replaceFilesInFolder(dir, {{fileName, waveFileBytes(samples.data(), long(samples.size()))}}, {});
    if (!problem) {
        opening = true;
        openAsIfChosen(pathInFolder(dir, fileName));
        opening = false;
    }
    ::unlink(pathInFolder(dir, fileName).c_str());
    ::rmdir(dir.c_str());
    if (problem)
        return problem->message();
    return std::nullopt;
}

bool openingSamples() { return opening; }
