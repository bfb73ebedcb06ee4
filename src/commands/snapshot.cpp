#include "commands/snapshot.h"

#include "analysis/analysis_core.h"
#include "files/decimal_text.h"
#include "files/png_writer.h"
#include "files/replace_files.h"
#include "state/analysis_state.h"
#include "toolkit/ws.h"
#include "window/newwin000.h"
#include "window/views.h"

#include <QImage>
#include <QPixmap>
#include <QWidget>

#include <cerrno>
#include <future>
#include <system_error>
#include <unistd.h>
#include <sstream>

namespace {

// The picture as a PNG file's bytes, encoded in memory; they are then written and checked like
// every other file.
std::optional<std::string> devicePng(const WSDmwindowDev& device)
{
    return pngBytes(device.pixels(), PixelLayout::Rgb, device.width(), device.height(), std::size_t(device.width()) * 3);
}

// The window as built, in the layout painting gives, which the encoder reads as it is: without
// what the screen alone adds around it (menu bar, scales, captions, overview strip, status line).
QImage windowImage(WSCbase* window)
{
    QImage image = WSGFcast<WSCmainWindow>(window)->builtPicture();
    return image.format() == QImage::Format_RGB32 ? image : image.convertToFormat(QImage::Format_RGB32);
}

std::optional<std::string> imagePng(const QImage& image)
{
    return pngBytes(image.constBits(), PixelLayout::Xrgb32, image.width(), image.height(), std::size_t(image.bytesPerLine()));
}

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
    out << "maxsize=" << maxsize << '\n'
        << "selsize=" << selsize << '\n'
        << "selFreqSize=" << selFreqSize << '\n'
        << "sampleFreq=" << sampleFreq << '\n'
        << "seliii=" << (seliii ? "present" : "null") << '\n';
    return out.str();
}

} // namespace

std::string mapValuesText(const double* map, char separator, bool highestBinFirst)
{
    const long frames = long(selsize) - selFreqSize, bins = selFreqSize / 2;
    std::string text;
    text.reserve(std::size_t(frames * bins) * 20);
    char value[40];
    for (long line = 0; line < bins; ++line) {
        const long bin = highestBinFirst ? bins - 1 - line : line;
        for (long frame = 0; frame < frames; ++frame) {
            char* end = writeDecimal17(value, map[bin * frames + frame]);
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
    for (const char* name : kSnapshotFiles)
        if (::access(pathInFolder(folder, name).c_str(), F_OK) == 0)
            return true;
    return false;
}

namespace {

std::optional<FileError> writeSnapshotInto(const std::string& folder)
{
    // Every file's bytes are made at once, each on a thread of its own: the encoders only read the
    // pictures and maps, which nothing changes until this function returns. Only this thread may
    // paint the window, so the other jobs are started first and run while it is grabbed; the
    // files still come in their fixed order.
    struct Job {
        const char* name;
        std::future<std::optional<std::string>> bytes;
    };
    std::vector<Job> pictures, maps;
    std::vector<std::string> obsolete;
    const auto start = [&](std::vector<Job>& jobs, const char* name, auto make, std::launch how = std::launch::async) {
        try {
            jobs.push_back({name, std::async(how, make)});
        } catch (const std::system_error&) { // no thread to be had: made when collected
            jobs.push_back({name, std::async(std::launch::deferred, make)});
        }
    };
    for (const View& view : kViews) {
        // A view that was never made has no picture.
        if (const WSDmwindowDev* device = *view.device)
            start(pictures, view.snapshotFile, [device] { return devicePng(*device); });
        else
            obsolete.push_back(view.snapshotFile);
    }
    settleMaps(); // live maps are drawn before they are written out
    if (seliii && resultPow && resultPhs) {
        start(maps, "power.csv", [] { return std::optional<std::string>(mapValuesText(resultPow, ',', false)); });
        start(maps, "phase.csv", [] { return std::optional<std::string>(mapValuesText(resultPhs, ',', false)); });
    } else {
        obsolete.insert(obsolete.end(), {"power.csv", "phase.csv"});
    }
    if (newwin000)
        start(pictures, "window.png", [image = windowImage(newwin000)] { return imagePng(image); });
    else
        obsolete.push_back("window.png");
    start(pictures, "state.txt", [text = stateText()] { return std::optional<std::string>(text); }, std::launch::deferred);
    std::vector<OutputFile> files;
    std::optional<FileError> problem;
    for (std::vector<Job>* jobs : {&pictures, &maps}) {
        for (Job& job : *jobs) {
            std::optional<std::string> bytes = job.bytes.get(); // every job is waited for, even after a failure
            if (bytes)
                files.push_back({job.name, std::move(*bytes)});
            else if (!problem)
                problem = FileError{FileError::Operation::Write, pathInFolder(folder, job.name), ENOMEM};
        }
    }
    if (problem)
        return problem;
    return replaceFilesInFolder(folder, files, obsolete);
}

} // namespace

std::optional<FileError> writeSnapshot(const std::string& folder)
{
    // A snapshot that fails leaves no folder it made.
    std::vector<std::string> made;
    if (std::optional<FileError> problem = makeFolders(folder, made))
        return problem;
    std::optional<FileError> problem = writeSnapshotInto(folder);
    if (problem)
        removeMadeFolders(made);
    return problem;
}

Outcome takeSnapshot(const std::string& folder)
{
    if (const std::optional<FileError> problem = writeSnapshot(folder))
        return Outcome::failed(problem->message());
    int written = 0;
    for (const char* name : kSnapshotFiles)
        written += ::access(pathInFolder(folder, name).c_str(), F_OK) == 0;
    return Outcome::done("saved " + std::to_string(written) + " files in " + folder);
}
