// A file operation that failed: what was being done, to which path, and the system's reason. Its
// message is the text the user reads, for example "cannot write D/whole.png: No space left on device".
#pragma once

#include <string>

struct FileError {
    enum class Operation { Write, CreateFolder, Remove };

    Operation operation;
    std::string path;
    int error;                  // an errno value
    const char* why = nullptr;  // the reason when no errno value says it

    std::string message() const;
};
