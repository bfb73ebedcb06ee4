// The overview of a file, in the import module: each piece opens the file with its own decoder.
#include "import/decoder.h"
#include "import/overview.h"

OverviewOutcome summarise(const OverviewRequest& request, const OverviewMade& made, const std::atomic<bool>& cancelled)
{
    return summariseWith(
        [&request] {
            OpenedDecoder opened = openDecoder(request.path);
            if (opened.decoder)
                opened.decoder->chooseChannel(request.channel);
            return opened;
        },
        request, made, cancelled);
}
