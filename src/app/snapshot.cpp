#include "app/snapshot.h"

#include "app/newwin000.h"
#include "state/analysis_state.h"
#include "toolkit/ws.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPixmap>
#include <QWidget>

#include <charconv>
#include <sstream>

namespace {

// For PNG, Qt's quality picks the compression effort: light compression, still lossless, and
// several times faster than the default.
constexpr int kPngQuality = 80;

QString pathIn(const std::string& folder, const char* name)
{
    return QDir(QFile::decodeName(folder.c_str())).filePath(QString::fromLatin1(name));
}

bool writeDevice(const WSDmwindowDev* device, const QString& path)
{
    if (!device)
        return true; // a view that was never made has no picture
    const QImage image(device->pixels(), device->width(), device->height(), device->width() * 3, QImage::Format_RGB888);
    return image.save(path, "PNG", kPngQuality);
}

bool writeText(const QString& path, const std::string& text)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(text.data(), qint64(text.size())) == qint64(text.size()) && file.flush();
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

// B lines of N values, bin 0 first, each as "%.17g" writes it (to_chars is that, only faster).
std::string mapText(const double* map)
{
    const long frames = long(selsize) - selFreqSize, bins = selFreqSize / 2;
    std::string text;
    text.reserve(std::size_t(frames * bins) * 20);
    char value[40];
    for (long bin = 0; bin < bins; ++bin) {
        for (long frame = 0; frame < frames; ++frame) {
            const auto end = std::to_chars(value, value + sizeof value, map[bin * frames + frame], std::chars_format::general, 17).ptr;
            if (frame)
                text += ',';
            text.append(value, end);
        }
        text += '\n';
    }
    return text;
}

} // namespace

std::string writeSnapshot(const std::string& folder)
{
    if (!QDir().mkpath(QFile::decodeName(folder.c_str())))
        return "cannot create folder " + folder;
    const struct {
        const WSDmwindowDev* device;
        const char* file;
    } views[] = {{mdev, "whole.png"}, {mdev2, "segment.png"}, {mdev3, "power.png"}, {mdev4, "phase.png"}};
    for (const auto& view : views)
        if (!writeDevice(view.device, pathIn(folder, view.file)))
            return std::string("cannot write ") + view.file;
    if (newwin000 && !newwin000->qwidget()->grab().save(pathIn(folder, "window.png"), "PNG", kPngQuality))
        return "cannot write window.png";
    if (!writeText(pathIn(folder, "state.txt"), stateText()))
        return "cannot write state.txt";
    if (seliii && resultPow && resultPhs) {
        if (!writeText(pathIn(folder, "power.csv"), mapText(resultPow)))
            return "cannot write power.csv";
        if (!writeText(pathIn(folder, "phase.csv"), mapText(resultPhs)))
            return "cannot write phase.csv";
    }
    return {};
}
