// libsndfile: WAV in all its kinds, W64, RF64, AIFF/AIFC, FLAC, Ogg Vorbis, Opus, MP3 and more.
#include "import/decoder.h"

#include "import/plain_words.h"

#include <sndfile.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <mutex>
#include <optional>
#include <regex>
#include <unistd.h>
#include <vector>

namespace {

constexpr int64_t kMostFrames = int64_t(1) << 40; // far beyond any recording; keeps sums in range

// The name libsndfile gives a major format or a subtype.
std::string formatName(int format)
{
    SF_FORMAT_INFO info{};
    info.format = format;
    if (sf_command(nullptr, SFC_GET_FORMAT_INFO, &info, sizeof info) != 0 || !info.name)
        return "unknown";
    return info.name;
}

int storedBits(int subtype)
{
    switch (subtype) {
    case SF_FORMAT_PCM_S8:
    case SF_FORMAT_PCM_U8:
        return 8;
    case SF_FORMAT_PCM_16:
        return 16;
    case SF_FORMAT_PCM_24:
        return 24;
    case SF_FORMAT_PCM_32:
    case SF_FORMAT_FLOAT:
        return 32;
    case SF_FORMAT_DOUBLE:
        return 64;
    default:
        return 0;
    }
}

// libsndfile keeps why an open failed in one variable for the whole process, which any other open
// overwrites: with several threads opening files, each open and its reason are taken together.
SNDFILE* openSndfile(const std::string& path, SF_INFO& info, std::string* refusal = nullptr)
{
    static std::mutex opening;
    const std::lock_guard lock(opening);
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file && refusal)
        *refusal = sf_strerror(nullptr);
    return file;
}

// libsndfile reads a chunked file whose container says it is longer than it is (cut short in a
// copy or a download) without an error, shortening it; its log tells. A stated size of 0 or
// near 4 GiB is a writer that could not go back to fill it in, not a cut. The bytes missing, or 0.
unsigned long long bytesCutOff(SNDFILE* file)
{
    char log[16384] = {};
    sf_command(file, SFC_GET_LOG_INFO, log, sizeof log);
    static const std::regex kContainer(R"(^\s*(RIFF|RIFX|FORM|riff|Riff size)\s*:\s*(\d+) \(should be (\d+)\))",
                                       std::regex::multiline);
    for (std::cregex_iterator it(log, log + std::char_traits<char>::length(log), kContainer), end; it != end; ++it) {
        const unsigned long long stated = std::stoull((*it)[2]), held = std::stoull((*it)[3]);
        if (stated > held && stated != 0 && stated < 0xFFFFF000ULL)
            return stated - held;
    }
    return 0;
}

// libsndfile's MP3 decoder (libmpg123) writes its warnings (a damaged frame, a length off) to
// standard error; they are the library's, not the program's. Neither library offers a setting or
// a log hook for that through libsndfile, so standard error is sent to /dev/null, for MP3 files
// only and only while libsndfile works on one.
// The overview reads with several threads at once, so the first to begin quieting saves standard
// error and the last to end puts it back.
class QuietStderr {
public:
    explicit QuietStderr(bool quiet) : quiet_(quiet)
    {
        if (!quiet_)
            return;
        const std::lock_guard lock(mutex());
        if (state().users++ > 0)
            return;
        state().saved = ::dup(2);
        const int null = state().saved >= 0 ? ::open("/dev/null", O_WRONLY | O_CLOEXEC) : -1;
        if (null >= 0) {
            ::dup2(null, 2);
            ::close(null);
        }
    }
    ~QuietStderr()
    {
        if (!quiet_)
            return;
        const std::lock_guard lock(mutex());
        if (--state().users > 0 || state().saved < 0)
            return;
        ::dup2(state().saved, 2);
        ::close(state().saved);
        state().saved = -1;
    }
    QuietStderr(const QuietStderr&) = delete;
    QuietStderr& operator=(const QuietStderr&) = delete;

private:
    struct State {
        int users = 0;
        int saved = -1;
    };
    static std::mutex& mutex()
    {
        static std::mutex m;
        return m;
    }
    static State& state()
    {
        static State s;
        return s;
    }
    bool quiet_;
};

// Whether the file starts as an MP3 file does: an ID3 tag, or an MPEG audio frame's sync bits.
bool looksLikeMp3(const std::string& path)
{
    unsigned char head[3] = {};
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const ssize_t got = ::read(fd, head, sizeof head);
    ::close(fd);
    return got == 3 && ((head[0] == 'I' && head[1] == 'D' && head[2] == '3') || (head[0] == 0xFF && (head[1] & 0xE0) == 0xE0));
}

class SndfileDecoder : public Decoder {
public:
    SndfileDecoder(SNDFILE* file, const SF_INFO& info, std::string path)
        : file_(file), mp3_((info.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_MPEG), path_(std::move(path))
    {
        format_.container = formatName(info.format & SF_FORMAT_TYPEMASK);
        format_.codec = formatName(info.format & SF_FORMAT_SUBMASK);
        format_.rate = info.samplerate;
        format_.channels = info.channels;
        format_.bits = storedBits(info.format & SF_FORMAT_SUBMASK);
        format_.frames = info.frames;
    }
    ~SndfileDecoder() override
    {
        const QuietStderr quiet(mp3_);
        sf_close(file_);
    }
    SndfileDecoder(const SndfileDecoder&) = delete;
    SndfileDecoder& operator=(const SndfileDecoder&) = delete;

    void setStatedFrames(int64_t stated) { format_.statedFrames = stated; }

    bool read(int64_t first, int64_t count, std::vector<double>& mono, std::string& reason) override
    {
        const QuietStderr quiet(mp3_);
        mono.clear();
        // Past what can be read (a file cut short) is the file's end.
        count = std::min(count, format_.frames - first);
        if (count <= 0)
            return true;
        // Reading on from where the last read ended needs no seek.
        if (first != position_ && !seek(first)) {
            position_ = -1;
            reason = plainWords(sf_strerror(file_));
            return false;
        }
        position_ = -1;
        const int channels = format_.channels;
        constexpr int64_t kBlock = 4096;
        std::vector<double> block(std::size_t(kBlock * channels));
        mono.reserve(std::size_t(count));
        while (int64_t(mono.size()) < count) {
            const sf_count_t wanted = std::min<int64_t>(kBlock, count - int64_t(mono.size()));
            const sf_count_t got = sf_readf_double(file_, block.data(), wanted);
            for (sf_count_t frame = 0; frame < got; ++frame) {
                if (channel_ >= 0) {
                    mono.push_back(block[std::size_t(frame * channels + channel_)]);
                    continue;
                }
                double sum = 0;
                for (int channel = 0; channel < channels; ++channel)
                    sum += block[std::size_t(frame * channels + channel)];
                mono.push_back(sum / channels);
            }
            if (sf_error(file_) != SF_ERR_NO_ERROR) {
                reason = plainWords(sf_strerror(file_));
                return false;
            }
            if (got < wanted)
                break;
        }
        position_ = first + int64_t(mono.size());
        return true;
    }

private:
    // libsndfile 1.2's FLAC seek fails at some frames of files that read through them without an
    // error, and its handle seeks nowhere after that. There the file is opened again, and read
    // from a frame before the one asked for (or from its start) on to it.
    bool seek(int64_t first)
    {
        if (sf_seek(file_, first, SEEK_SET) == first)
            return true;
        for (const int64_t back : {int64_t(1) << 16, int64_t(1) << 20, first}) {
            if (!reopen())
                return false;
            const int64_t from = std::max<int64_t>(0, first - back);
            if (from > 0 && sf_seek(file_, from, SEEK_SET) != from)
                continue;
            std::vector<double> skipped(std::size_t(4096 * format_.channels));
            int64_t at = from;
            while (at < first) {
                const sf_count_t got = sf_readf_double(file_, skipped.data(), std::min<int64_t>(4096, first - at));
                if (got <= 0)
                    break;
                at += got;
            }
            if (at == first)
                return true;
        }
        return false;
    }

    bool reopen()
    {
        SF_INFO info{};
        SNDFILE* again = openSndfile(path_, info);
        if (!again || info.frames != format_.frames || info.channels != format_.channels) {
            if (again)
                sf_close(again);
            return false;
        }
        sf_close(file_);
        file_ = again;
        return true;
    }

    SNDFILE* file_;
    bool mp3_;
    std::string path_;
    int64_t position_ = -1; // where the next frame read comes from; -1: not known
};

} // namespace

// Whether a frame can be read, on a handle of its own (libsndfile's FLAC handle seeks nowhere
// after a failed seek, and fails to seek to some frames it reads through: those are reached by
// reading on from a frame before).
bool frameReads(const std::string& path, int64_t frame)
{
    for (const int64_t back : {int64_t(0), int64_t(1) << 16}) {
        SF_INFO info{};
        SNDFILE* file = openSndfile(path, info);
        if (!file)
            return false;
        const int64_t from = std::max<int64_t>(0, frame - back);
        std::vector<double> block(std::size_t(4096 * std::max(info.channels, 1)));
        bool reads = sf_seek(file, from, SEEK_SET) == from;
        for (int64_t at = from; reads && at <= frame;) {
            const sf_count_t got = sf_readf_double(file, block.data(), std::min<int64_t>(4096, frame + 1 - at));
            reads = got > 0 && sf_error(file) == SF_ERR_NO_ERROR;
            at += got;
        }
        sf_close(file);
        if (reads)
            return true;
    }
    return false;
}

// The frames a file gives read from its start to where it stops.
int64_t framesReadThrough(SNDFILE* file, int channels)
{
    std::vector<double> block(std::size_t(65536 * channels));
    int64_t frames = 0;
    sf_seek(file, 0, SEEK_SET);
    for (;;) {
        const sf_count_t got = sf_readf_double(file, block.data(), 65536);
        if (got <= 0 || frames >= kMostFrames)
            break;
        frames += got;
        if (sf_error(file) != SF_ERR_NO_ERROR)
            break;
    }
    return frames;
}

// Finding where a compressed file is cut takes some fifty seeks, and even learning that it is not
// cut takes a seek to its end; the import and each piece of the overview open the same file, so
// the answer is kept for the file as it is (its path, size and modification time).
struct KnownFile {
    std::string path;
    int64_t stated, size, changed;
};

std::optional<KnownFile> knownFile(const std::string& path, int64_t stated)
{
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0)
        return std::nullopt;
    return KnownFile{path, stated, int64_t(status.st_size), int64_t(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec};
}

std::mutex knownMutex;
std::vector<std::pair<KnownFile, int64_t>> knownReadable; // the last few files asked about

std::optional<int64_t> rememberedReadable(const std::string& path, int64_t stated)
{
    const std::optional<KnownFile> file = knownFile(path, stated);
    const std::lock_guard lock(knownMutex);
    for (const auto& [known, readable] : knownReadable)
        if (file && known.path == file->path && known.stated == stated && known.size == file->size && known.changed == file->changed)
            return readable;
    return std::nullopt;
}

void rememberReadable(const std::string& path, int64_t stated, int64_t readable)
{
    const std::optional<KnownFile> file = knownFile(path, stated);
    if (!file)
        return;
    const std::lock_guard lock(knownMutex);
    if (knownReadable.size() == 8)
        knownReadable.erase(knownReadable.begin());
    knownReadable.emplace_back(*file, readable);
}

int64_t findReadableFrames(const std::string& path, int64_t stated);

// The frames of a compressed file that can be read: all it states, or up to where it is cut.
int64_t readableFrames(const std::string& path, int64_t stated)
{
    const int64_t readable = findReadableFrames(path, stated);
    rememberReadable(path, stated, readable);
    return readable;
}

int64_t findReadableFrames(const std::string& path, int64_t stated)
{
    if (frameReads(path, stated - 1))
        return stated;
    if (!frameReads(path, 0))
        return 0;
    int64_t readable = 0, unreadable = stated - 1; // frame `readable` reads, frame `unreadable` does not
    while (unreadable - readable > 1) {
        const int64_t middle = readable + (unreadable - readable) / 2;
        (frameReads(path, middle) ? readable : unreadable) = middle;
    }
    return readable + 1;
}

OpenedDecoder openSndfileDecoder(const std::string& path)
{
    const QuietStderr quiet(looksLikeMp3(path));
    SF_INFO info{};
    std::string refusal;
    SNDFILE* file = openSndfile(path, info, &refusal);
    if (!file)
        return {nullptr, refusal};
    std::string problem;
    int64_t stated = 0;
    if (info.frames == 0)
        problem = "the file holds no sound";
    else if (info.channels < 1 || info.samplerate < 1)
        problem = "the file states no channels or no rate";
    else if (info.frames < 0 || info.frames >= kMostFrames) {
        // No length (an Ogg file cut before its last page): the frames are counted by reading.
        info.frames = framesReadThrough(file, info.channels);
        stated = info.frames;
        if (info.frames == 0)
            problem = "nothing in it can be read: it is cut short or damaged";
    } else if (const unsigned long long missing = bytesCutOff(file); missing > 0) {
        // A chunked file cut short: libsndfile gives the frames that are there.
        const int frameBytes = std::max(1, info.channels * std::max(1, storedBits(info.format & SF_FORMAT_SUBMASK) / 8));
        // The part of a frame that is there is not among the frames, and is not missing either.
        stated = info.frames + int64_t((missing + unsigned(frameBytes) - 1) / unsigned(frameBytes));
    } else if (const std::optional<int64_t> known = rememberedReadable(path, info.frames); !known && frameReads(path, info.frames - 1)) {
        // Tried on a handle of its own: one that has sought to the end and back decodes some
        // lossy files a little differently, and the same file must give the same samples.
        rememberReadable(path, info.frames, info.frames);
    } else if (const int64_t readable = known ? *known : readableFrames(path, info.frames); readable < info.frames) {
        if (readable == 0)
            problem = "nothing in it can be read: it is cut short or damaged";
        stated = info.frames;
        info.frames = readable;
        // The failed seek may have left this handle unable to seek: a fresh one takes its place.
        SF_INFO again{};
        if (SNDFILE* fresh = openSndfile(path, again)) {
            sf_close(file);
            file = fresh;
        }
    }
    if (!problem.empty()) {
        sf_close(file);
        return {nullptr, problem};
    }
    // Samples beyond full scale in floating-point files are kept as they are, to be counted as clipped.
    sf_command(file, SFC_SET_CLIPPING, nullptr, SF_FALSE);
    auto decoder = std::make_unique<SndfileDecoder>(file, info, path);
    decoder->setStatedFrames(stated);
    return {std::move(decoder), {}};
}
