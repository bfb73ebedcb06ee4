// libFuzzer target: any bytes as a batch script, run on a fresh window. Snapshots and saved
// recordings go to a scratch folder whatever the script names (the line's argument is replaced),
// so a run writes nowhere else. The reader's own handling of line endings, byte-order marks, NUL
// bytes and long lines is fuzzed where the lines are found.
// Checked: the exit status is 0, 1 or 2, and a failure is one "qelm: fuzz:LINE: ..." line
// without control bytes.
#include "batch/batch.h"
#include "batch/script_reader.h"
#include "fresh_window.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

std::string scratch;

// The script with every snapshot folder and saved file replaced by paths in the scratch folder.
// Its lines are found by the batch mode's own reader, so no line escapes the replacement; a line
// the reader refuses ends the script there, as it would end the run.
std::string confineWrites(const std::string& script)
{
    TextScriptInput input(script);
    ScriptReader reader(input);
    std::string out, line, problem;
    for (;;) {
        const ScriptReader::Result result = reader.next(line, problem);
        if (result == ScriptReader::Result::End)
            return out;
        if (result == ScriptReader::Result::Failed)
            return out + std::string(1, '\0') + "\n"; // a line the reader refuses, at the same place
        const std::size_t start = line.find_first_not_of(" \t");
        const std::size_t end = start == std::string::npos ? start : line.find_first_of(" \t", start);
        if (end != std::string::npos) {
            const std::string action = line.substr(start, end - start);
            if (action == "snapshot")
                line = "snapshot " + scratch;
            else if (action == "save")
                line = "save " + scratch + "/saved.wav";
        }
        out += line + "\n";
    }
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
