// Writes a set of files into a folder all or nothing: each file goes to a temporary name in the
// folder, is written, checked and flushed to the disk, and only when all of them are complete are
// they renamed into place, in their order, and the folder flushed. A failure before the renames
// removes the temporaries and leaves the folder as it was; a rename that fails leaves the files
// before it new and the others as they were, and the error names the file it failed on.
// Paths are bytes, used as they are.
#pragma once

#include "files/file_error.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct OutputFile {
    std::string name;  // a bare file name within the folder
    std::string bytes;
};

// Makes the folder and any missing parents, adding each one it made to made (outermost first); the
// error names the folder. On failure it removes what it made.
std::optional<FileError> makeFolders(const std::string& folder, std::vector<std::string>& made);

// Removes folders that makeFolders made, innermost first, each only while it is empty.
void removeMadeFolders(const std::vector<std::string>& made);

// Writes files into an existing folder; then removes the names in obsolete, so the folder holds one
// consistent set. Only regular files and symbolic links (the link itself) are replaced or removed:
// when any of the names is something else (a device, a FIFO, a socket, a folder), nothing is
// touched. The error names the file that could not be written (or removed).
std::optional<FileError> replaceFilesInFolder(const std::string& folder, const std::vector<OutputFile>& files,
                                 const std::vector<std::string>& obsolete);

// One file at a path, all or nothing, in the folder the path names (the working folder when it
// names none); the error names the path as given.
std::optional<FileError> replaceFileAtPath(const std::string& path, const std::string& bytes);

// Whether a file in a folder is a temporary a writer left there (".NAME.PID.N.tmp") that is
// stale: its writer is gone, or it has lain there an hour, whoever wrote it.
bool isStaleTemporary(const std::string& name, int64_t changedSeconds);
// Removes the stale temporaries in a folder (regular files only).
void removeStaleTemporaries(const std::string& folder);

// folder/name, without doubling a slash the folder ends with.
std::string pathInFolder(const std::string& folder, const std::string& name);
