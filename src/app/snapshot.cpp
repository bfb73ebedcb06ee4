/*
 * Builds a complete snapshot in memory and then hands it over in one call. writeSnapshot makes the
 * folder, encodes the pictures, collects the state text and map tables, and lists as obsolete the
 * names it has no content for; replaceFilesInFolder gets both lists last. An encoding that runs
 * out of memory therefore returns before any of the snapshot's files is replaced.
 */
#include "app/snapshot.h"

#include "app/newwin000.h"
#include "state/analysis_state.h"
#include "toolkit/ws.h"

#include "app/png_writer.h"
#include "app/replace_files.h"

#include <QImage>
#include <QPixmap>
#include <QWidget>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <unistd.h>
#include <sstream>

namespace {

// The picture as a PNG file's bytes, encoded in memory; they are then written and checked like
// every other file.
std::optional<std::string> devicePng(const WSDmwindowDev& device)
{
    return pngBytes(device.pixels(), device.width(), device.height(), std::size_t(device.width()) * 3);
}

std::optional<std::string> windowPng(QWidget* window)
{
    // QImage pads RGB888 rows to a multiple of 4 bytes, so 5 pixels take 16 bytes rather than 15;
    // the stride must come from bytesPerLine().
    const QImage image = window->grab().toImage().convertToFormat(QImage::Format_RGB888);
    return pngBytes(image.constBits(), image.width(), image.height(), std::size_t(image.bytesPerLine()));
}

// A widget that does not exist reads as an empty value, so its line still appears in state.txt.
std::string property(const char* className, const char* instanceName, const char* name)
{
    WSCbase* widget = WSGIappObjectList()->getInstance(className, instanceName);
    return widget ? widget->getProperty(name).getString() : "";
}

std::string stateText()
{
    std::ostringstream out;
    for (const char* label : {"newvlab_000", "newvlab_005", "newvlab_011", "newvlab_012", "newvlab_013"})
        out << label << '=' << property(WSCvlabel::kClassName, label, WSNlabelString) << '\n';
    for (const char* selector : {"newcomb_000", "newcomb_001"})
        out << selector << '=' << property(WSCcomboBox::kClassName, selector, WSNlabelString) << '\n';
    for (const char* name : {WSNminimum, WSNmaximum, WSNvalue, WSNdragInterval})
        out << "newvsli_000." << name << '=' << property(WSCvslider::kClassName, "newvsli_000", name) << '\n';
    // seliii is a pointer, so only its presence is written; its address would mean nothing to a
    // reader.
    out << "maxsize=" << maxsize << '\n'
        << "selsize=" << selsize << '\n'
        << "selFreqSize=" << selFreqSize << '\n'
        << "sampleFreq=" << sampleFreq << '\n'
        << "seliii=" << (seliii ? "present" : "null") << '\n';
    return out.str();
}

} // namespace

// Writes one line per frequency bin and one column per frame, from a map that stores each bin's
// frames together.
std::string mapValuesText(const double* map, char separator, bool highestBinFirst)
{
    // With selsize 1000 and selFreqSize 256 this gives 744 frames and 128 bins; the map must hold
    // frames * bins values.
    const long frames = long(selsize) - selFreqSize, bins = selFreqSize / 2;
    std::string text;
    text.reserve(std::size_t(frames * bins) * 20);
    char value[40];
    for (long line = 0; line < bins; ++line) {
        const long bin = highestBinFirst ? bins - 1 - line : line;
        for (long frame = 0; frame < frames; ++frame) {
            // 17 significant digits let a double be read back exactly, and to_chars writes a
            // decimal point in every locale. The longest such value has 24 characters, so the
            // buffer suffices.
            const auto end = std::to_chars(value, value + sizeof value, map[bin * frames + frame], std::chars_format::general, 17).ptr;
            if (frame)
                text += separator;
            text.append(value, end);
        }
        text += '\n';
    }
    return text;
}

bool holdsSnapshot(const std::string& folder)
{
    // A single one of the names is enough, since writing would replace that file.
    for (const char* name : kSnapshotFiles)
        if (::access(pathInFolder(folder, name).c_str(), F_OK) == 0)
            return true;
    return false;
}

std::string writeSnapshot(const std::string& folder)
{
    if (std::string problem = makeFolders(folder); !problem.empty())
        return problem;
    const struct {
        const WSDmwindowDev* device;
        const char* file;
    } views[] = {{mdev, "whole.png"}, {mdev2, "segment.png"}, {mdev3, "power.png"}, {mdev4, "phase.png"}};
    std::vector<OutputFile> files;
    // Names that an earlier snapshot may have left in the folder and that would not match this
    // one.
    std::vector<std::string> obsolete;
    // Moving the string out does not empty the optional, so has_value() still tells whether the
    // encoding succeeded.
    const auto addPicture = [&](const char* name, std::optional<std::string> png) {
        if (png)
            files.push_back({name, std::move(*png)});
        return png.has_value();
    };
    const auto outOfMemory = [&](const char* name) { return "cannot write " + pathInFolder(folder, name) + ": " + std::strerror(ENOMEM); };
    for (const auto& view : views) {
        // A view that was never made has no picture.
        if (!view.device)
            obsolete.push_back(view.file);
        else if (!addPicture(view.file, devicePng(*view.device)))
            return outOfMemory(view.file);
    }
    if (!newwin000)
        obsolete.push_back("window.png");
    else if (!addPicture("window.png", windowPng(newwin000->qwidget())))
        return outOfMemory("window.png");
    files.push_back({"state.txt", stateText()});
    // The maps go together: unless the segment and both results are there, neither CSV is written.
    if (seliii && resultPow && resultPhs) {
        files.push_back({"power.csv", mapValuesText(resultPow, ',', false)});
        files.push_back({"phase.csv", mapValuesText(resultPhs, ',', false)});
    } else {
        obsolete.insert(obsolete.end(), {"power.csv", "phase.csv"});
    }
    return replaceFilesInFolder(folder, files, obsolete);
}
