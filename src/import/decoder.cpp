#include "import/decoder.h"

#include "import/plain_words.h"

#include <sys/stat.h>

OpenedDecoder openDecoder(const std::string& path)
{
    // Both libraries would wait for ever on a FIFO with no writer.
    struct stat status {};
    if (::stat(path.c_str(), &status) == 0 && !S_ISREG(status.st_mode))
        return {nullptr, "it is not a file"};
    OpenedDecoder opened = openSndfileDecoder(path);
    if (opened.decoder)
        return opened;
    opened.reason = plainWords(opened.reason);
    // FFmpeg is asked only when libsndfile does not know the format; its own refusal of a file it
    // does not take says less than libsndfile's.
    OpenedDecoder fallback = openFfmpegDecoder(path);
    if (fallback.decoder || !fallback.reason.empty())
        return fallback;
    return opened;
}
