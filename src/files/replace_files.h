// Writes a set of files into a folder all or nothing: each file goes to a temporary name in the
// folder, is written, checked and flushed to the disk, and only when all of them are complete are
// they renamed into place. A failure removes the temporaries and leaves the folder as it was.
// Paths are bytes, used as they are.
#pragma once

#include "files/file_error.h"

#include <optional>
#include <string>
#include <vector>

struct OutputFile {
    std::string name;  // a bare file name within the folder
    std::string bytes;
};

// Makes the folder and any missing parents; the error names the folder.
std::optional<FileError> makeFolders(const std::string& folder);

// Writes files into an existing folder; then removes the names in obsolete, so the folder holds one
// consistent set. The error names the file that could not be written (or removed).
std::optional<FileError> replaceFilesInFolder(const std::string& folder, const std::vector<OutputFile>& files,
                                 const std::vector<std::string>& obsolete);

// folder/name, without doubling a slash the folder ends with.
std::string pathInFolder(const std::string& folder, const std::string& name);
