/*
 * Makes the overview of each listed sound file on a pool of threads and records every outcome in
 * an index, or joins the indexes that several shards left. The list's lines are addressed by their
 * place from 0, so results land in list order whichever thread finishes first. Outcomes are
 * appended to a journal as they come, and the index takes the journal's place once a run gets
 * through. Index and journal hold the same kind of JSON line, written by jsonLine and read back by
 * parseLine, which is how a later run knows what it can skip.
 */
#include "batch/corpus_run.h"

#include "batch/script_reader.h"
#include "commands/overview_output.h"
#include "files/json_text.h"
#include "files/replace_files.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <ostream>
#include <set>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// One line of an index: its keys in order, each with its value as JSON text.
using IndexLine = std::vector<std::pair<std::string, std::string>>;

const char* const kKeys[] = {"line",     "path",   "size",        "mtime",   "format",      "sample_rate",
                             "channels", "duration_s", "readable_s", "peak", "peak_time_s", "clipped",
                             "quiet_share", "status", "reason"};

// The value is JSON text, so a string still has its quotes, and callers compare a status with them
// included. A missing key reads as null, the same as a figure that was never set.
std::string valueOf(const IndexLine& line, const std::string& key)
{
    for (const auto& [name, value] : line)
        if (name == key)
            return value;
    return "null";
}

// A key the line lacks is ignored, not added, so the line must come from blankLine or already hold
// the key.
void setValue(IndexLine& line, const std::string& key, std::string value)
{
    for (auto& [name, held] : line)
        if (name == key) {
            held = std::move(value);
            return;
        }
}

std::string jsonLine(const IndexLine& line)
{
    std::string text = "{";
    // The values go in as they are, being JSON text already. The size passes 1 once a member
    // follows the brace, so the first member gets no comma.
    for (const auto& [key, value] : line)
        text += (text.size() > 1 ? "," : "") + jsonString(key) + ":" + value;
    return text + "}\n";
}

// A JSON string's text back to its bytes (the escapes jsonString writes); nothing when it is not one.
std::optional<std::string> unquote(const std::string& text)
{
    if (text.size() < 2 || text.front() != '"' || text.back() != '"')
        return std::nullopt;
    std::string bytes;
    for (std::size_t at = 1; at + 1 < text.size(); ++at) {
        if (text[at] != '\\') {
            bytes += text[at];
            continue;
        }
        const char kind = text[++at];
        if (kind == 'u') {
            // Four hex digits, or the text is not one of ours (a damaged index): no string at all.
            unsigned code = 0;
            const char* digits = text.data() + at + 1;
            // Here at is the index of the u: the digits end at at + 4, and the closing quote needs
            // at + 5 to exist. from_chars stops at the first character that is no hex digit, so
            // 00g1 ends short of digits + 4 and is refused.
            if (at + 5 >= text.size() || std::from_chars(digits, digits + 4, code, 16).ptr != digits + 4)
                return std::nullopt;
            at += 4;
            if (code < 0x80) {
                bytes += char(code);
            } else { // U+FFFD, the one code above 0x7f it writes escaped
                bytes += "\xef\xbf\xbd";
            }
        } else {
            bytes += kind;
        }
    }
    return bytes;
}

// An index line as this program writes it: a flat object of strings, numbers and nulls.
std::optional<IndexLine> parseLine(const std::string& text)
{
    // One key and its value are taken each turn, with at as the cursor. Values keep their JSON
    // form, so jsonLine can write them back unchanged. A line that a killed run left half written
    // has no closing brace and gives nothing.
    IndexLine line;
    std::size_t at = 0;
    const auto skipBlanks = [&] {
        while (at < text.size() && (text[at] == ' ' || text[at] == '\t'))
            ++at;
    };
    const auto stringEnd = [&](std::size_t from) -> std::size_t { // the index past the closing quote
        for (std::size_t i = from + 1; i < text.size(); ++i) {
            // Steps over the escaped character too, so that an escaped quote does not end the
            // string.
            if (text[i] == '\\')
                ++i;
            else if (text[i] == '"')
                return i + 1;
        }
        return std::string::npos;
    };
    skipBlanks();
    if (at >= text.size() || text[at++] != '{')
        return std::nullopt;
    for (;;) {
        skipBlanks();
        if (at >= text.size() || text[at] != '"')
            return std::nullopt;
        const std::size_t keyEnd = stringEnd(at);
        if (keyEnd == std::string::npos)
            return std::nullopt;
        const std::optional<std::string> key = unquote(text.substr(at, keyEnd - at));
        at = keyEnd;
        skipBlanks();
        if (!key || at >= text.size() || text[at++] != ':')
            return std::nullopt;
        skipBlanks();
        // A string runs to its own closing quote, so a comma or brace inside a path does not split
        // it; any other value runs up to the next comma or brace.
        std::size_t valueEnd = at;
        if (at < text.size() && text[at] == '"')
            valueEnd = stringEnd(at);
        else
            while (valueEnd < text.size() && text[valueEnd] != ',' && text[valueEnd] != '}')
                ++valueEnd;
        // npos means a string that is never closed; valueEnd == at means that no value follows the
        // colon.
        if (valueEnd == std::string::npos || valueEnd == at)
            return std::nullopt;
        line.emplace_back(*key, text.substr(at, valueEnd - at));
        at = valueEnd;
        skipBlanks();
        if (at < text.size() && text[at] == ',') {
            ++at;
            continue;
        }
        if (at < text.size() && text[at] == '}')
            return line;
        return std::nullopt;
    }
}

// Null becomes an empty field and a number stays as it is. A string loses its JSON form and gets
// CSV quotes only where its content needs them: the bytes a,"b become "a,""b".
std::string csvField(const std::string& value)
{
    if (value == "null")
        return {};
    const std::optional<std::string> text = unquote(value);
    if (!text)
        return value;
    if (text->find_first_of(",\"\r\n") == std::string::npos)
        return *text;
    std::string quoted = "\"";
    for (const char c : *text)
        quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    return quoted + "\"";
}

// Columns follow kKeys, not the line's own order, so a line read back with keys missing still has
// its values in the right columns.
std::string csvText(const std::vector<IndexLine>& lines)
{
    std::string text;
    for (const char* key : kKeys)
        text += std::string(text.empty() ? "" : ",") + key;
    text += "\r\n";
    for (const IndexLine& line : lines) {
        std::string row;
        // The comparison is of pointers, not text; it holds for the first column alone, which gets
        // no comma before it.
        for (const char* key : kKeys)
            row += (key == kKeys[0] ? "" : ",") + csvField(valueOf(line, key));
        text += row + "\r\n";
    }
    return text;
}

std::string number(double value) { return jsonNumber(value); }

// Where a file's outputs go: its absolute path, under the output folder.
std::string outputBase(const std::string& outdir, const std::string& path)
{
    // relative_path drops the leading slash; joined as an absolute path, it would replace outdir
    // altogether. Normalizing first resolves "..", so /a/b/../c.wav under out gives out/a/c.wav.
    // The file's own ending stays, which keeps the outputs of c.wav and c.flac apart.
    const std::filesystem::path absolute = std::filesystem::absolute(path).lexically_normal();
    return (std::filesystem::path(outdir) / absolute.relative_path()).string();
}

// Follows symbolic links, so a link to a regular file counts; a path that cannot be examined
// counts as not there.
bool isRegularFile(const std::string& path)
{
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

// Shard 2 of 8 gives index-2-of-8.jsonl, the form mergeShards looks for; a run without shards
// gives plain index.jsonl, which that search passes over.
std::string indexName(const CorpusRun& run, const char* ending)
{
    if (run.shards == 1)
        return std::string("index") + ending;
    return "index-" + std::to_string(run.shard) + "-of-" + std::to_string(run.shards) + ending;
}

// The lines of the list; false with the reason when it cannot be read.
bool readList(const std::string& list, std::vector<std::string>& paths, std::string& problem)
{
    const int fd = list == "-" ? 0 : ::open(list.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        problem = "cannot open the list " + list + ": " + std::strerror(errno);
        return false;
    }
    FdScriptInput input(fd);
    ScriptReader reader(input);
    std::string line;
    ScriptReader::Result result;
    // Blank lines are kept, because a path's place in this vector is its line in the list, by
    // which shards and merge count. overviewOf later reports an empty one as failed.
    while ((result = reader.next(line, problem)) == ScriptReader::Result::Line)
        paths.push_back(line);
    if (fd != 0)
        ::close(fd);
    if (result == ScriptReader::Result::Failed) {
        problem = list + ":" + std::to_string(reader.lineNumber()) + ": " + problem;
        return false;
    }
    return true;
}

// A file's identity as the index keeps it: its size and its modification time in seconds.
struct FileMark {
    std::string size, mtime;
};

std::optional<FileMark> markOf(const struct stat& status)
{
    char mtime[48];
    // Nanoseconds are padded to nine digits, so 5 s and 42 ns give 5.000000042. The text is later
    // compared as it stands, so a change of format here would make every earlier entry look out of
    // date.
    std::snprintf(mtime, sizeof mtime, "%lld.%09ld", static_cast<long long>(status.st_mtim.tv_sec), long(status.st_mtim.tv_nsec));
    return FileMark{std::to_string(status.st_size), mtime};
}

// One shard's run, meant for a single call of go. earlier_ is filled before the workers start, the
// workers share state under mutex_, and go reads the results only after work has joined them all.
class Corpus {
public:
    Corpus(const CorpusRun& run, std::vector<std::string> paths, std::ostream& err)
        : run_(run), paths_(std::move(paths)), err_(err)
    {
    }

    int go(std::ostream& out)
    {
        // With shard 1 of 3 and eight lines, this takes places 1, 4 and 7.
        for (std::size_t i = std::size_t(run_.shard); i < paths_.size(); i += std::size_t(run_.shards))
            mine_.push_back(long(i));
        // Has a slot for each line of the whole list, though only this shard's are filled. Sized
        // before the threads start, it never moves while they store into it.
        lines_.resize(paths_.size());
        std::vector<std::string> made;
        if (const std::optional<FileError> problem = makeFolders(run_.outdir, made)) {
            err_ << "qelm: " << problem->message() << '\n';
            return 1;
        }
        loadEarlier();
        // O_APPEND keeps what a stopped run wrote, so after a second stop the work of both is
        // still on record.
        journal_ = ::open(journalPath().c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        if (journal_ < 0) {
            err_ << "qelm: cannot write " << journalPath() << ": " << std::strerror(errno) << '\n';
            return 1;
        }
        work();
        ::close(journal_);
        if (stopped_) {
            err_ << "qelm: " << stopReason_ << "\nqelm: what was written is whole; run again to go on\n";
            return 1;
        }
        std::vector<IndexLine> index;
        int failed = 0, skipped = 0;
        for (const long i : mine_) {
            index.push_back(lines_[std::size_t(i)]);
            const std::string status = valueOf(index.back(), "status");
            failed += status == "\"failed\"";
            skipped += status == "\"skipped\"";
        }
        std::string jsonl;
        for (const IndexLine& line : index)
            jsonl += jsonLine(line);
        // The journal is removed only after both index files are in place. A run killed between
        // the two steps leaves the same outcomes in both, and the next one reads either.
        if (const std::optional<FileError> problem =
                replaceFilesInFolder(run_.outdir, {{indexName(run_, ".jsonl"), jsonl}, {indexName(run_, ".csv"), csvText(index)}}, {})) {
            err_ << "qelm: " << problem->message() << '\n';
            return 1;
        }
        ::unlink(journalPath().c_str());
        out << mine_.size() << " files: " << mine_.size() - std::size_t(failed + skipped) << " done, " << skipped << " skipped, "
            << failed << " failed\n";
        return failed > 0 ? 3 : 0;
    }

private:
    std::string journalPath() const { return pathInFolder(run_.outdir, "." + indexName(run_, ".journal")); }

    // What an earlier run of this shard did: its index, then its journal where it was stopped.
    void loadEarlier()
    {
        // The journal comes second because its outcomes are newer: for the same path, its line
        // overwrites the index's.
        for (const std::string& name : {pathInFolder(run_.outdir, indexName(run_, ".jsonl")), journalPath()}) {
            // O_NONBLOCK keeps the open from hanging should the name belong to a FIFO; the fstat
            // below then passes over anything but a regular file.
            const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
            if (fd < 0)
                continue;
            struct stat status {};
            if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode)) {
                FdScriptInput input(fd);
                ScriptReader reader(input);
                std::string text, problem;
                while (reader.next(text, problem) == ScriptReader::Result::Line)
                    if (std::optional<IndexLine> line = parseLine(text); line && unquote(valueOf(*line, "path")))
                        earlier_[*unquote(valueOf(*line, "path"))] = *line;
            }
            ::close(fd);
        }
    }

    void work()
    {
        // hardware_concurrency may return 0 when the number is unknown; at least one worker has to
        // run.
        const int cores = int(std::max(1u, std::thread::hardware_concurrency()));
        std::vector<std::thread> workers;
        for (int w = 0; w < cores; ++w)
            workers.emplace_back([this, cores] {
                for (;;) {
                    // Gives each worker a different place in mine_. The counter runs past the end,
                    // once for each worker that finds nothing left.
                    const std::size_t next = next_++;
                    if (next >= mine_.size() || stopped_)
                        return;
                    // Fewer files left than cores: each file is read in pieces side by side.
                    const std::size_t left = mine_.size() - next;
                    // With 8 cores and 3 files left, this file is read in 2 pieces; the last one
                    // gets 8. While at least 8 are left, each gets 1.
                    const int pieces = left >= std::size_t(cores) ? 1 : int(std::max<std::size_t>(1, std::size_t(cores) / left));
                    const long i = mine_[next];
                    // Runs without the lock, so that files are worked on side by side; only the
                    // bookkeeping below takes turns.
                    IndexLine line = overviewOf(i, pieces);
                    const std::lock_guard lock(mutex_);
                    lines_[std::size_t(i)] = line;
                    const std::string text = jsonLine(line);
                    // After a stop nothing more is journalled: a file interrupted halfway comes
                    // back as failed, which says nothing about the file itself. The lock keeps the
                    // lines of different workers from mixing.
                    if (!stopped_ && ::write(journal_, text.data(), text.size()) != ssize_t(text.size()))
                        stop("cannot write " + journalPath() + ": " + std::strerror(errno));
                    ++done_;
                    // Skipped files count as well, by the duration in their earlier line. A value
                    // of null turns into 0.
                    if (valueOf(line, "status") != "\"failed\"")
                        hoursDone_ += std::strtod(valueOf(line, "duration_s").c_str(), nullptr) / 3600;
                    changed_.notify_all();
                }
            });
        // Runs on the calling thread and returns when all files are through or at a stop. After a
        // stop, the joins still wait for each worker to leave its current file.
        showProgress();
        for (std::thread& worker : workers)
            worker.join();
        if (progress_)
            err_ << '\n';
    }

    // On a terminal, a line of progress twice a second until every file is through.
    void showProgress()
    {
        progress_ = ::isatty(2) == 1;
        const auto began = std::chrono::steady_clock::now();
        std::unique_lock lock(mutex_);
        while (done_ < mine_.size() && !stopped_) {
            // Gives up the lock while it waits, or no worker could record a result. Each finished
            // file and stop also wake it early, so the end need not wait out the half second.
            changed_.wait_for(lock, std::chrono::milliseconds(500));
            if (!progress_)
                continue;
            const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
            // This is elapsed time per finished file, so the workers' parallelism is already in
            // it: 10 files after 20 s give 2 s each, and 30 more files give 60 s left.
            const double perFile = done_ > 0 ? seconds / double(done_) : 0;
            char text[160];
            // The carriage return writes over the previous text, and the trailing blanks cover
            // what a longer one left behind.
            std::snprintf(text, sizeof text, "\r%zu/%zu files, %.1f h of sound, %.2f h a second, %.0f s left   ", done_,
                          mine_.size(), hoursDone_, seconds > 0 ? hoursDone_ / seconds : 0, perFile * double(mine_.size() - done_));
            err_ << text << std::flush;
        }
    }

    // The caller holds mutex_, which guards stopReason_. The first reason stays, since later
    // failures may only follow from it.
    void stop(const std::string& reason)
    {
        if (!stopped_)
            stopReason_ = reason;
        stopped_ = true;
        changed_.notify_all();
    }

    // Holds every key from the start, so setValue finds each one and the order is the same in all
    // lines. The line number counts from 0, as mergeShards expects.
    IndexLine blankLine(long i) const
    {
        IndexLine line;
        for (const char* key : kKeys)
            line.emplace_back(key, "null");
        setValue(line, "line", std::to_string(i));
        setValue(line, "path", jsonString(paths_[std::size_t(i)]));
        return line;
    }

    // Keeps the figures set so far: a file that cannot be decoded still shows its size and
    // modification time.
    IndexLine failed(IndexLine line, const std::string& reason) const
    {
        setValue(line, "status", "\"failed\"");
        setValue(line, "reason", jsonString(reason));
        return line;
    }

    // Called by the workers without the lock. Trouble with the sound file itself gives a failed
    // line and the run goes on; only an output that cannot be written stops the run.
    IndexLine overviewOf(long i, int pieces)
    {
        const std::string& path = paths_[std::size_t(i)];
        IndexLine line = blankLine(i);
        if (path.empty())
            return failed(line, "the line names no file");
        struct stat before {};
        if (::stat(path.c_str(), &before) != 0)
            return failed(line, std::strerror(errno));
        if (S_ISDIR(before.st_mode))
            return failed(line, "it is a folder");
        if (!S_ISREG(before.st_mode))
            return failed(line, "it is not a regular file");
        const FileMark mark = *markOf(before);
        setValue(line, "size", mark.size);
        setValue(line, "mtime", mark.mtime);
        const std::string base = outputBase(run_.outdir, path);
        if (const auto earlier = earlier_.find(path); earlier != earlier_.end()) {
            const IndexLine& was = earlier->second;
            const std::string status = valueOf(was, "status");
            // A line already marked skipped counts like a done one, or a third run would do
            // everything again. Size and time must match as text, and both outputs must still be
            // there; a failed file is always tried again.
            if ((status == "\"done\"" || status == "\"skipped\"") && valueOf(was, "size") == mark.size &&
                valueOf(was, "mtime") == mark.mtime && isRegularFile(base + ".png") && isRegularFile(base + ".json")) {
                IndexLine skipped = was;
                // The path may stand at another place in the list than last time; the figures stay
                // valid, the place does not.
                setValue(skipped, "line", std::to_string(i));
                setValue(skipped, "status", "\"skipped\"");
                return skipped;
            }
        }
        // stopped_ goes along as a reference, so a stop by another worker can reach a file that is
        // still being read.
        const WholeOverview whole = makeWholeOverview({path, nullptr}, stopped_, pieces);
        // Comes before the check of the rate, so that an interruption is not taken for a fault of
        // the file.
        if (stopped_)
            return failed(line, "the run was stopped");
        // A rate of 0 marks an overview that could not be made; the divisions below rely on this
        // check.
        if (whole.rate <= 0)
            return failed(line, whole.reason);
        // Figures from a file that was being written meanwhile would match neither its old state
        // nor its new one, and the size and time set above are those from before the read.
        struct stat after {};
        if (::stat(path.c_str(), &after) != 0 || after.st_size != before.st_size || after.st_mtim.tv_sec != before.st_mtim.tv_sec ||
            after.st_mtim.tv_nsec != before.st_mtim.tv_nsec)
            return failed(line, "it changed while it was read");
        setValue(line, "format", jsonString(whole.format));
        setValue(line, "sample_rate", std::to_string(whole.rate));
        setValue(line, "channels", std::to_string(whole.channels));
        // 96000 frames at 48000 Hz make 2 s; if only 72000 of them can be read, readable_s is 1.5
        // and the line is done with a reason.
        setValue(line, "duration_s", number(double(whole.frames) / whole.rate));
        setValue(line, "readable_s", number(double(whole.readable) / whole.rate));
        setValue(line, "peak", jsonNumber(float(whole.peak)));
        setValue(line, "peak_time_s", number(double(whole.peakFrame) / whole.rate));
        setValue(line, "clipped", std::to_string(whole.clipped));
        // The share is of the readable frames, not of all: 300 quiet ones out of 1200 give 0.25.
        // With none readable it is 0, which avoids dividing by zero.
        setValue(line, "quiet_share", number(whole.readable > 0 ? double(whole.quietFrames) / double(whole.readable) : 0));
        setValue(line, "status", "\"done\"");
        setValue(line, "reason", whole.readable < whole.frames ? jsonString("cut short: the rest cannot be read") : "null");
        // Each output whole or not at all: the JSON last, so that both being there means done.
        const std::optional<std::string> png = overviewPng(whole);
        std::vector<std::string> made;
        const std::string folder = std::filesystem::path(base).parent_path().string();
        std::optional<FileError> problem = makeFolders(folder, made);
        if (!problem && sweep(folder))
            removeStaleTemporaries(folder);
        // An empty png means that the picture could not be made; it is reported as a write that
        // ran out of memory. The JSON is then not written either.
        if (!problem)
            problem = png ? replaceFileAtPath(base + ".png", *png) : FileError{FileError::Operation::Write, base + ".png", ENOMEM};
        if (!problem)
            problem = replaceFileAtPath(base + ".json", overviewJson(whole));
        if (problem) {
            // stop needs the lock, and overviewOf does not hold it. As stopped_ is set before the
            // line gets back to the worker, this failure is not journalled and the next run tries
            // the file again.
            const std::lock_guard lock(mutex_);
            stop(problem->message());
            return failed(line, problem->message());
        }
        return line;
    }

    // True the first time a folder is written to: what a killed run left there half written is
    // removed then.
    bool sweep(const std::string& folder)
    {
        // insert tells whether the folder is new to the set; under the lock, just one worker gets
        // true for it.
        const std::lock_guard lock(mutex_);
        return swept_.insert(folder).second;
    }

    // A reference, so the CorpusRun must outlive this object.
    const CorpusRun& run_;
    std::vector<std::string> paths_;
    std::ostream& err_;
    std::vector<long> mine_;             // this shard's lines
    std::vector<IndexLine> lines_;       // what became of each
    // Keyed by the path as the list spells it. Filled before the threads start and only read after
    // that, so it needs no lock.
    std::map<std::string, IndexLine> earlier_;
    // Guarded by mutex_ as well, although it stands above it.
    std::set<std::string> swept_;
    int journal_ = -1;
    std::atomic<std::size_t> next_{0};
    // Atomic because the workers and the overview in progress look at it without the lock.
    std::atomic<bool> stopped_{false};
    std::mutex mutex_; // guards what follows, and the journal's writes
    std::condition_variable changed_;
    std::string stopReason_;
    std::size_t done_ = 0;
    double hoursDone_ = 0;
    bool progress_ = false;
};

// The shards' indexes joined in the list's order.
int mergeShards(const CorpusRun& run, std::size_t lineCount, std::ostream& out, std::ostream& err)
{
    // An empty slot is a list line that no index has covered yet.
    std::vector<std::optional<IndexLine>> lines(lineCount);
    int shards = 0;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(run.outdir, error)) {
        int shard = 0, of = 0, length = 0;
        const std::string name = entry.path().filename().string();
        // %n is not counted in the result, so a full match returns 2. The length must be that of
        // the whole name, which turns away names with something after .jsonl.
        if (std::sscanf(name.c_str(), "index-%d-of-%d.jsonl%n", &shard, &of, &length) != 2 || std::size_t(length) != name.size())
            continue;
        // 0 means that no shard index has been seen yet. Indexes of a 4-shard and an 8-shard run
        // divide the list differently and are not mixed.
        if (shards != 0 && of != shards) {
            err << "qelm: the shards' indexes in " << run.outdir << " are of different runs (" << shards << " and " << of << " shards)\n";
            return 1;
        }
        shards = of;
        const int fd = ::open(entry.path().c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0)
            continue;
        FdScriptInput input(fd);
        ScriptReader reader(input);
        std::string text, problem;
        while (reader.next(text, problem) == ScriptReader::Result::Line) {
            const std::optional<IndexLine> line = parseLine(text);
            const long at = line ? std::strtol(valueOf(*line, "line").c_str(), nullptr, 10) : -1;
            // Places beyond the list are dropped, as left by a run over a longer list. If two
            // indexes hold the same place, the one read last counts.
            if (at >= 0 && std::size_t(at) < lineCount)
                lines[std::size_t(at)] = line;
        }
        ::close(fd);
    }
    std::vector<IndexLine> index;
    int failed = 0;
    for (std::size_t i = 0; i < lineCount; ++i) {
        if (!lines[i]) {
            // The message counts lines from 1, the index from 0.
            err << "qelm: no shard's index holds line " << i + 1 << " of the list: run every shard first\n";
            return 1;
        }
        index.push_back(*lines[i]);
        failed += valueOf(index.back(), "status") == "\"failed\"";
    }
    std::string jsonl;
    for (const IndexLine& line : index)
        jsonl += jsonLine(line);
    if (const std::optional<FileError> problem = replaceFilesInFolder(run.outdir, {{"index.jsonl", jsonl}, {"index.csv", csvText(index)}}, {})) {
        err << "qelm: " << problem->message() << '\n';
        return 1;
    }
    out << lineCount << " lines from " << shards << " shards: " << failed << " failed\n";
    return failed > 0 ? 3 : 0;
}

} // namespace

// The list is read for a merge too, as its number of lines tells how many results there must be.
int runCorpus(const CorpusRun& run, std::ostream& out, std::ostream& err)
{
    std::vector<std::string> paths;
    std::string problem;
    if (!readList(run.list, paths, problem)) {
        err << "qelm: " << problem << '\n';
        return 2;
    }
    if (run.merge)
        return mergeShards(run, paths.size(), out, err);
    return Corpus(run, std::move(paths), err).go(out);
}
