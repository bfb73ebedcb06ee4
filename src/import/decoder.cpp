#include "import/decoder.h"

#include "import/plain_words.h"

OpenedDecoder openDecoder(const std::string& path)
{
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
