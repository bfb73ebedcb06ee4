/*
 * Splits a stream of bytes into lines that end with LF, CRLF or CR, for scripts and lists alike.
 * ScriptReader draws bytes through a buffer from a ScriptInput, either a descriptor or a text in
 * memory, whose read returns 0 at the end.
 */
#include "batch/script_reader.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <unistd.h>

long FdScriptInput::read(char* into, std::size_t count)
{
    for (;;) {
        const ssize_t n = ::read(fd_, into, count);
        if (n >= 0 || errno != EINTR)
            return long(n);
    }
}

long TextScriptInput::read(char* into, std::size_t count)
{
    const std::size_t n = std::min(count, text_.size() - at_);
    std::memcpy(into, text_.data() + at_, n);
    at_ += n;
    return long(n);
}

// Returns -1 at the end and -2 on a failure. Bytes come back as 0 to 255, so 0xFF is not mistaken
// for the end.
int ScriptReader::nextByte()
{
    if (at_ == held_) {
        const long n = input_.read(buffer_, sizeof buffer_);
        if (n < 0) {
            readErrno_ = errno;
            return -2;
        }
        if (n == 0)
            return -1;
        held_ = std::size_t(n);
        at_ = 0;
    }
    return static_cast<unsigned char>(buffer_[at_++]);
}

ScriptReader::Result ScriptReader::next(std::string& line, std::string& problem)
{
    line.clear();
    ++lineNumber_;
    bool sawNul = false;
    for (;;) {
        int c = nextByte();
        // The LF of a CRLF is dropped here, on the next call; waiting for it after the CR would
        // hold back a line already complete.
        if (afterCR_) {
            afterCR_ = false;
            if (c == '\n')
                c = nextByte();
        }
        if (c == -2) {
            problem = std::string("cannot read the script: ") + std::strerror(readErrno_);
            return Result::Failed;
        }
        if (c == -1) {
            // A last line without a line end still counts.
            if (line.empty() && !sawNul)
                return Result::End;
            break;
        }
        if (c == '\n')
            break;
        if (c == '\r') {
            afterCR_ = true;
            break;
        }
        if (c == '\0')
            sawNul = true;
        if (line.size() == kMaxLineBytes) {
            problem = "the line is longer than " + std::to_string(kMaxLineBytes) + " bytes";
            return Result::Failed;
        }
        line.push_back(char(c));
    }
    if (!started_) {
        started_ = true;
        if (line.compare(0, 3, "\xEF\xBB\xBF") == 0)
            line.erase(0, 3);
    }
    if (sawNul) {
        problem = "the line holds a NUL byte";
        return Result::Failed;
    }
    return Result::Line;
}
