/*
 * Joins operation, path and reason into one line of text; why, when set, takes precedence over the
 * errno text.
 */
#include "files/file_error.h"

#include <cstring>

std::string FileError::message() const
{
    const char* doing = operation == Operation::Write          ? "cannot write "
                        : operation == Operation::CreateFolder ? "cannot create folder "
                                                               : "cannot remove ";
    return doing + path + ": " + (why ? why : std::strerror(error));
}
