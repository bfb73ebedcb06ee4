// Splits a batch script into lines as its bytes arrive: LF, CRLF and CR all end a line, and a
// UTF-8 byte-order mark at the start is skipped. A line is never held past a fixed length, so
// an endless or binary input cannot grow memory.
#pragma once

#include <cstddef>
#include <string>

// Where a script's bytes come from: a file descriptor, or text in tests and fuzzers.
class ScriptInput {
public:
    virtual ~ScriptInput() = default;
    // Up to count bytes; 0 at the end; -1 with errno set when the input cannot be read.
    virtual long read(char* into, std::size_t count) = 0;
};

class FdScriptInput final : public ScriptInput {
public:
    explicit FdScriptInput(int fd) : fd_(fd) {}
    long read(char* into, std::size_t count) override;

private:
    int fd_;
};

class TextScriptInput final : public ScriptInput {
public:
    explicit TextScriptInput(std::string text) : text_(std::move(text)) {}
    long read(char* into, std::size_t count) override;

private:
    std::string text_;
    std::size_t at_ = 0;
};

class ScriptReader {
public:
    static constexpr std::size_t kMaxLineBytes = 64 * 1024;

    enum class Result { Line, End, Failed };

    explicit ScriptReader(ScriptInput& input) : input_(input) {}

    // The next line, without its ending. Failed: problem says why (the line is too long, holds a
    // NUL byte, or the input could not be read); the line that failed is lineNumber().
    Result next(std::string& line, std::string& problem);
    long lineNumber() const { return lineNumber_; }

private:
    // The next byte, or -1 at the end, -2 on a read error (errno kept in readErrno_).
    int nextByte();

    ScriptInput& input_;
    char buffer_[4096];
    std::size_t held_ = 0, at_ = 0;
    long lineNumber_ = 0;
    bool started_ = false, afterCR_ = false;
    int readErrno_ = 0;
};
