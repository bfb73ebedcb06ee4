/*
 * Summarises a whole recording into a fixed number of columns and writes them as JSON or PNG.
 * writeOverview checks the request, runs makeWholeOverview on a worker thread and keeps an event
 * loop turning until it finishes. The result is then turned into bytes in memory by overviewJson
 * or overviewPng, and replaceFileAtPath is reached only with those bytes complete. The worker and
 * the event loop share two atomic flags, one asking for cancellation and one telling that the work
 * is over.
 */
#include "commands/overview_output.h"

#include "files/json_text.h"
#include "files/png_writer.h"
#include "files/replace_files.h"
#include "import/overview.h"
#include "state/analysis_state.h"
#include "toolkit/ws.h"

#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <thread>

namespace {


// The length test comes first: for a text shorter than the ending the start position would wrap
// round and compare would throw.
bool endsWith(const std::string& text, const std::string& ending)
{
    return text.size() >= ending.size() && text.compare(text.size() - ending.size(), ending.size(), ending) == 0;
}

} // namespace

WholeOverview makeWholeOverview(const OverviewSource& source, const std::atomic<bool>& cancelled, int pieces)
{
    WholeOverview whole;
    whole.file = source.path;
    whole.columns.resize(kOverviewStripColumns, kOverviewBands);
    std::mutex mutex;
    OverviewMade made;
    made.made = [&](int c, const OverviewColumn& column) {
        // Columns may be reported from several threads when the work is split in pieces; the lock
        // covers the totals and the column arrays alike.
        const std::lock_guard lock(mutex);
        const double peak = std::max(std::abs(column.low), std::abs(column.high));
        // On equal peaks the earlier frame wins, so the answer does not depend on the order
        // columns arrive in: 0.5 at frame 900, then 0.5 at frame 300, leaves 300.
        if (peak > whole.peak || (peak == whole.peak && column.peakFrame < whole.peakFrame)) {
            whole.peak = peak;
            whole.peakFrame = column.peakFrame;
        }
        whole.clipped += column.clipped;
        whole.quietFrames += column.quietFrames;
        OverviewColumns& columns = whole.columns;
        columns.made[std::size_t(c)] = 1;
        columns.low[std::size_t(c)] = column.low;
        columns.high[std::size_t(c)] = column.high;
        // Levels lie column after column: band 2 of column 3 is at 3 * kOverviewBands + 2.
        std::copy(column.db.begin(), column.db.end(), columns.db.begin() + std::ptrdiff_t(c) * kOverviewBands);
    };
    // A pieces of 0 or less means one per hardware thread, and at least one, since
    // hardware_concurrency() may return 0.
    const OverviewRequest request{source.path, 0, 0, kOverviewStripColumns,
                                  pieces > 0 ? pieces : int(std::max(1u, std::thread::hardware_concurrency())), source.channel};
    // Samples in memory take precedence over the path and count as one channel at kSampleRate.
    const OverviewOutcome outcome = source.samples ? summariseSamples(source.samples, kSampleRate, request, made, cancelled)
                                                   : summariseFile(request, made, cancelled);
    whole.rate = outcome.rate;
    whole.format = outcome.format;
    whole.channels = source.samples ? 1 : outcome.channels;
    whole.frames = outcome.frames;
    whole.readable = outcome.readable;
    whole.reason = outcome.reason;
    // Rounded up, so a column read in part still counts: were the strip 100 columns, 605 readable
    // frames of 1000 would give 61.
    if (outcome.count > 0 && outcome.readable < outcome.count)
        whole.columns.readableColumns =
            long(std::ceil(double(outcome.readable) * kOverviewStripColumns / double(outcome.count)));
    return whole;
}

std::string overviewJson(const WholeOverview& overview)
{
    const OverviewColumns& columns = overview.columns;
    // A column that was not made becomes null instead of being left out, so an array index is
    // still the column number.
    const auto each = [&](const char* key, auto value) {
        std::string text = std::string("\"") + key + "\":[";
        for (long c = 0; c < columns.size(); ++c) {
            if (c > 0)
                text += ',';
            text += columns.made[std::size_t(c)] ? value(c) : "null";
        }
        return text + "]";
    };
    // band_hz shares half the sample rate evenly among the bands: 48000 Hz over 100 bands would
    // give 240.
    std::string json = "{\"file\":" + jsonString(overview.file) + ",\"sample_rate\":" + std::to_string(overview.rate) +
                       ",\"channels\":" + std::to_string(overview.channels) + ",\"frames\":" + std::to_string(overview.frames) +
                       ",\"readable_frames\":" + std::to_string(overview.readable) +
                       ",\"columns\":" + std::to_string(columns.size()) + ",\"bands\":" + std::to_string(columns.bands) +
                       ",\"band_hz\":" + jsonNumber(overview.rate / 2.0 / columns.bands) + ",";
    json += each("low", [&](long c) { return jsonNumber(columns.low[std::size_t(c)]); }) + ",";
    json += each("high", [&](long c) { return jsonNumber(columns.high[std::size_t(c)]); }) + ",";
    json += each("db", [&](long c) {
        std::string bands = "[";
        for (int b = 0; b < columns.bands; ++b)
            bands += (b > 0 ? "," : "") + jsonNumber(columns.db[std::size_t(c) * std::size_t(columns.bands) + std::size_t(b)]);
        return bands + "]";
    });
    return json + "}\n";
}

std::optional<std::string> overviewPng(const WholeOverview& overview)
{
    const std::unique_ptr<WSDmwindowDev> device(WSDmwindowDev::getNewInstance());
    device->createImage(kOverviewStripColumns, kOverviewPictureHeight);
    drawOverview(device.get(), overview.columns);
    // The last argument is the length of a row in bytes, three for each RGB pixel.
    return pngBytes(device->pixels(), PixelLayout::Rgb, device->width(), device->height(), std::size_t(device->width()) * 3);
}

Outcome writeOverview(const OverviewSource& source, const std::string& path)
{
    // The ending picks the format and is matched by case, so ".PNG" is refused; this is settled
    // before any analysis starts.
    const bool json = endsWith(path, ".json");
    if (!json && !endsWith(path, ".png"))
        return Outcome::refused("'" + path + "' does not end in .png or .json");
    if (source.path.empty() && !source.samples)
        return Outcome::refused("no file is held: its overview is of a file opened or imported, or of frozen live sound");
    // Made on a thread of its own while events flow, so that a signal cancels it at once.
    std::atomic<bool> cancelled{false}, finished{false};
    WholeOverview whole;
    std::thread maker([&] {
        whole = makeWholeOverview(source, cancelled);
        // Set last, once whole is filled; whole is read on this side only after the join.
        finished = true;
    });
    QEventLoop loop;
    QTimer check;
    // A quit request only raises the flag. The loop still runs until the worker reports its end,
    // so the join below does not hold up events for long.
    QObject::connect(&check, &QTimer::timeout, [&] {
        if (WSGFquitRequested())
            cancelled = true;
        if (finished)
            loop.quit();
    });
    check.start(5);
    loop.exec();
    maker.join(); // it has finished
    // Tested before the result is looked at: a cancelled overview writes no file, even if the
    // worker had just completed it.
    if (cancelled)
        return Outcome::nothing("the overview was cancelled");
    // No sample rate means nothing could be summarised. A recording readable only in part has one,
    // and its overview is still written.
    if (whole.rate <= 0)
        return Outcome::refused("no overview of " + source.path + ": " + whole.reason);
    const std::optional<std::string> bytes = json ? overviewJson(whole) : overviewPng(whole);
    if (!bytes)
        return Outcome::failed("cannot write " + path + ": out of memory");
    if (const std::optional<FileError> problem = replaceFileAtPath(path, *bytes))
        return Outcome::failed(problem->message());
    return Outcome::done("wrote the overview in " + path);
}
