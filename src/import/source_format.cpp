#include "import/source_format.h"

#include "import/time_text.h"
#include "state/analysis_state.h"

std::string SourceFormat::description() const
{
    std::string text = container + ", " + codec + ", " + std::to_string(rate) + " Hz, " + std::to_string(channels) +
                       (channels == 1 ? " channel" : " channels");
    if (bits > 0)
        text += ", " + std::to_string(bits) + " bits";
    // The length as it will be analysed: frames at the file's rate, in samples at 44.1 kHz.
    return text + ", " + timeText(rate > 0 ? (frames * kSampleRate + rate / 2) / rate : 0);
}
