// libFuzzer target: any bytes as a batch script, run on a fresh window. Snapshots and saved
// recordings go to a scratch folder whatever the script names (the line's argument is replaced),
// so a run writes nowhere else.
// Checked: the exit status is 0, 1 or 2, and a failure is one "qelm: fuzz:LINE: ..." line
// without control bytes.
#include "app/batch.h"
#include "app/script_reader.h"
#include "fresh_window.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

std::string scratch;

bool isLineEnd(char c) { return c == '\n' || c == '\r'; }

// The line's argument replaced by the scratch path, when the line is that action.
bool confine(std::string& line, std::size_t start, const std::string& action, const std::string& path)
{
    const std::size_t end = start + action.size();
    if (line.compare(start, action.size(), action) != 0 || line.size() <= end || (line[end] != ' ' && line[end] != '\t'))
        return false;
    line = line.substr(0, end + 1) + path;
    return true;
}

// The script with every snapshot folder and saved file replaced by paths in the scratch folder.
std::string confineWrites(const std::string& script)
{
    std::string out;
    std::size_t at = 0;
    while (at < script.size()) {
        std::size_t end = at;
        while (end < script.size() && !isLineEnd(script[end]))
            ++end;
        std::string line = script.substr(at, end - at);
        const std::size_t start = line.find_first_not_of(" \t");
        if (start != std::string::npos && !confine(line, start, "snapshot", scratch))
            confine(line, start, "save", scratch + "/saved.wav");
        out += line;
        while (end < script.size() && isLineEnd(script[end]))
            out += script[end++];
        at = end;
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    startApplicationOffscreen(argc, argv);
    scratch = (std::filesystem::temp_directory_path() / ("qelm-script-fuzz-" + std::to_string(::getpid()))).string();
    std::filesystem::create_directories(scratch);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    buildFreshWindow();
    TextScriptInput input(confineWrites(std::string(reinterpret_cast<const char*>(data), size)));
    std::ostringstream out, err;
    const int status = runBatchScript("fuzz", input, out, err);
    const std::string message = err.str();
    if (status == 0 ? !message.empty() : (status != 1 && status != 2))
        std::abort();
    if (status != 0) {
        if (message.rfind("qelm: fuzz:", 0) != 0 || message.back() != '\n')
            std::abort();
        for (std::size_t i = 0; i + 1 < message.size(); ++i)
            if (static_cast<unsigned char>(message[i]) < 0x20 || message[i] == 0x7f)
                std::abort();
    }
    return 0;
}
