#include "app/snapshot.h"

#include "app/newwin000.h"
#include "state/analysis_state.h"
#include "toolkit/ws.h"

#include "app/replace_files.h"

#include <QBuffer>
#include <QImage>
#include <QPixmap>
#include <QWidget>

#include <charconv>
#include <unistd.h>
#include <sstream>

namespace {

// For PNG, Qt's quality picks the compression effort: light compression, still lossless, and
// several times faster than the default.
constexpr int kPngQuality = 80;

// The image as a PNG file's bytes. Encoding into memory cannot fail part-way; the bytes are then
// written and checked like every other file.
std::string pngBytes(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG", kPngQuality);
    return bytes.toStdString();
}

QImage deviceImage(const WSDmwindowDev& device)
{
    return QImage(device.pixels(), device.width(), device.height(), device.width() * 3, QImage::Format_RGB888);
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
    std::vector<std::string> obsolete;
    for (const auto& view : views) {
        // A view that was never made has no picture.
        if (view.device)
            files.push_back({view.file, pngBytes(deviceImage(*view.device))});
        else
            obsolete.push_back(view.file);
    }
    if (newwin000)
        files.push_back({"window.png", pngBytes(newwin000->qwidget()->grab().toImage())});
    else
        obsolete.push_back("window.png");
    files.push_back({"state.txt", stateText()});
    if (seliii && resultPow && resultPhs) {
        files.push_back({"power.csv", mapValuesText(resultPow, ',', false)});
        files.push_back({"phase.csv", mapValuesText(resultPhs, ',', false)});
    } else {
        obsolete.insert(obsolete.end(), {"power.csv", "phase.csv"});
    }
    return replaceFilesInFolder(folder, files, obsolete);
}
