/*
 * Asks the user for files, folders, text or a yes or no through Qt dialogs, or has a function set
 * by the program answer instead. Each popup first ends slider drags, then calls its answer
 * function if one is set, and otherwise runs the Qt dialog and waits for it to close. The dialogs
 * that choose a path all go through choosePath, which also remembers the folder between runs.
 * Dialog objects and answer functions are single shared instances, so properties set for one popup
 * are still there at the next.
 */
#include "toolkit/ws_dialogs.h"

#include "toolkit/ws_qt.h"
#include "toolkit/ws_widgets.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QSettings>
#include <QWindow>

#include <functional>
#include <utility>

namespace {

// Empty at first, as are the holders below; an empty function means that the user is asked.
WSCfileSelectAnswer& fileSelectAnswer()
{
    static WSCfileSelectAnswer answer;
    return answer;
}

WSCmessageAnswer& messageAnswer()
{
    static WSCmessageAnswer answer;
    return answer;
}

WSCfolderSelectAnswer& folderSelectAnswer()
{
    static WSCfolderSelectAnswer answer;
    return answer;
}

WSCquestionAnswer& questionAnswer()
{
    static WSCquestionAnswer answer;
    return answer;
}

WSCtextAnswer& textAnswer()
{
    static WSCtextAnswer answer;
    return answer;
}

WSCsaveFileSelectAnswer& saveFileSelectAnswer()
{
    static WSCsaveFileSelectAnswer answer;
    return answer;
}

WSCaudioFileSelectAnswer& audioFileSelectAnswer()
{
    static WSCaudioFileSelectAnswer answer;
    return answer;
}

// Narrowing to short brings back negative places that were stored as unsigned 16-bit numbers:
// "65526" becomes -10. Text without a number gives 0.
QPoint placeOf(const WSCbase& dialog)
{
    return {int(static_cast<short>(std::strtol(dialog.getProperty(WSNx).getString(), nullptr, 10))),
            int(static_cast<short>(std::strtol(dialog.getProperty(WSNy).getString(), nullptr, 10)))};
}

// Runs a dialog; when it closes, the window that was active before has the keyboard again, so that
// the next key goes to it (a window manager may otherwise leave no window active).
int execGivingFocusBack(QDialog& dialog)
{
    // Noted before exec, because the dialog itself becomes the active window. It is null when none
    // of the application's windows was active, and then nothing is given back.
    QWidget* before = QApplication::activeWindow();
    const int result = dialog.exec();
    if (before && before != &dialog) {
        before->raise();
        before->activateWindow();              // asks the window system
        QApplication::setActiveWindow(before); // and takes the keys at once, before it answers
    }
    return result;
}

// The user's settings, kept between runs (~/.config/qelm/qelm.conf); opened for each use.
QString settingValue(const char* key)
{
    // A key that was never set gives an empty string, which startFolder takes as nothing
    // remembered.
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("qelm"), QStringLiteral("qelm")).value(key).toString();
}

void keepSettingValue(const char* key, const QString& value)
{
    QSettings settings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("qelm"), QStringLiteral("qelm"));
    settings.setValue(key, value);
    // Writes the file now, so the value is kept even if the program ends abruptly later on.
    settings.sync();
}

constexpr const char* kFolderKey = "dialogs/folder";

// Where a file dialog starts: the folder last used; before any, the folder of the file last opened,
// or the home folder.
QString startFolder()
{
    // A remembered folder that has since been removed is passed over in favour of the next choice.
    const QString remembered = settingValue(kFolderKey);
    if (!remembered.isEmpty() && QFileInfo(remembered).isDir())
        return remembered;
    const QString opened = QFile::decodeName(WSGIappFileSelect()->getFileName());
    // Only the folder has to exist; the file last opened may be gone.
    if (!opened.isEmpty() && QFileInfo(opened).absoluteDir().exists())
        return QFileInfo(opened).absolutePath();
    return QDir::homePath();
}

// Qt's own dialog, except that a folder typed into it that does not exist yet is made and chosen
// (Qt's would refuse it, or choose the folder it would have been made in).
class Chooser : public QFileDialog {
public:
    using QFileDialog::QFileDialog;

    void accept() override
    {
        // This is the object name Qt gives the name field of its own, non-native dialog, so the
        // lookup depends on choosePath setting DontUseNativeDialog. If the field is not found, the
        // dialog behaves as Qt's does.
        const auto* typed = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        if (fileMode() == QFileDialog::Directory && typed && !typed->text().trimmed().isEmpty()) {
            // Relative text is taken from the folder on show: "new/a" typed in /music means
            // /music/new/a, and mkpath makes both levels. An absolute path stays as typed.
            const QString path = QDir(directory()).absoluteFilePath(typed->text().trimmed());
            if (!QFileInfo::exists(path) && QDir().mkpath(path)) {
                // The dialog is moved into the new folder and selects it, so that Qt's accept
                // below finds a folder that exists.
                setDirectory(path);
                selectFile(path);
            }
        }
        // Reached in every case: when nothing was made, Qt's own checks decide and may keep the
        // dialog open.
        QFileDialog::accept();
    }
};

// A file dialog of the toolkit's own (the same everywhere), placed at the dialog's WSNx, WSNy and
// started in the folder last used; shape sets what it chooses. The chosen path as bytes, or nothing
// when cancelled.
std::optional<std::string> choosePath(const WSCbase& dialog, const QString& title, const std::function<void(QFileDialog&)>& shape)
{
    Chooser chooser(QApplication::activeWindow());
    chooser.setOption(QFileDialog::DontUseNativeDialog);
    chooser.setWindowTitle(title);
    chooser.setDirectory(startFolder());
    // Runs after setDirectory, so a full path selected by shape can replace the start folder with
    // its own.
    shape(chooser);
    chooser.move(placeOf(dialog));
    // Everything that shapes the dialog comes before this call, which returns only when the dialog
    // has closed.
    const bool accepted = execGivingFocusBack(chooser) == QDialog::Accepted;
    if (!accepted || chooser.selectedFiles().isEmpty())
        return std::nullopt;
    const QString chosen = chooser.selectedFiles().first();
    const QFileInfo info(chosen);
    // A chosen folder is remembered itself, a chosen file by the folder it is in: /a/b.wav keeps
    // /a. A cancelled dialog has returned by now and leaves the setting alone.
    keepSettingValue(kFolderKey, info.isDir() ? info.absoluteFilePath() : info.absolutePath());
    // Converted to the file system's encoding, so the bytes can be used to open the file.
    return QFile::encodeName(chosen).toStdString();
}

const QStringList& waveFilters()
{
    static const QStringList filters{QStringLiteral("WAV files (*.wav *.WAV)"), QStringLiteral("All files (*)")};
    return filters;
}

std::optional<std::string> askPerson(const WSCfileSelect& dialog)
{
    return choosePath(dialog, QStringLiteral("select WAVE"), [](QFileDialog& chooser) {
        chooser.setFileMode(QFileDialog::ExistingFile);
        chooser.setNameFilters(waveFilters());
    });
}

std::optional<std::string> askPerson(const WSCfolderSelect& dialog)
{
    // Directory mode is also what switches on the making of new folders in Chooser::accept.
    return choosePath(dialog, toQString(dialog.getProperty(WSNtitleString).getString()), [](QFileDialog& chooser) {
        chooser.setFileMode(QFileDialog::Directory);
        chooser.setOption(QFileDialog::ShowDirsOnly);
    });
}

std::optional<std::string> askPerson(const WSCsaveFileSelect& dialog)
{
    const QString proposed = toQString(dialog.getProperty(WSNfileName).getString());
    // Capturing by reference is enough, as choosePath calls the function before it returns.
    return choosePath(dialog, toQString(dialog.getProperty(WSNtitleString).getString()), [&proposed](QFileDialog& chooser) {
        chooser.setAcceptMode(QFileDialog::AcceptSave);
        chooser.setFileMode(QFileDialog::AnyFile);
        chooser.setNameFilters(waveFilters());
        // Added when the typed name has no suffix: "take" is returned as "take.wav".
        chooser.setDefaultSuffix(QStringLiteral("wav"));
        if (!proposed.isEmpty())
            chooser.selectFile(proposed);
    });
}

std::optional<std::string> askPerson(const WSCaudioFileSelect& dialog)
{
    // The property holds patterns separated by spaces: "*.wav *.ogg" gives the filter "Sound files
    // (*.wav *.ogg)".
    const QStringList filters{QStringLiteral("Sound files (%1)").arg(toQString(dialog.getProperty(WSNfilePatterns).getString())),
                              QStringLiteral("All files (*)")};
    // Decoded as a file system path, the reverse of the encodeName in choosePath, so a path
    // returned earlier can be proposed again.
    const QString proposed = QFile::decodeName(dialog.getProperty(WSNfileName).getString());
    return choosePath(dialog, toQString(dialog.getProperty(WSNtitleString).getString()), [&proposed, &filters](QFileDialog& chooser) {
        chooser.setFileMode(QFileDialog::ExistingFile);
        chooser.setNameFilters(filters);
        if (!proposed.isEmpty())
            chooser.selectFile(proposed);
    });
}

// A message box sizes itself as it is shown, and that resize would make Qt place it by its client
// area; placing its frame again after the resize, before the window is mapped, keeps it where it
// was asked to be.
class PlacedMessageBox : public QMessageBox {
public:
    PlacedMessageBox(QWidget* parent, QPoint place) : QMessageBox(parent), place_(place) { move(place); }

protected:
    void showEvent(QShowEvent* event) override
    {
        QMessageBox::showEvent(event);
        // The native window exists by the time a show event arrives; before that, windowHandle
        // could be null.
        windowHandle()->setFramePosition(place_);
    }

private:
    QPoint place_;
};

// A box with the dialog's WSNlabelString, titled with the application's name, placed at WSNx, WSNy.
class DialogBox : public PlacedMessageBox {
public:
    // Works for any dialog object, since it reads nothing but the common properties.
    explicit DialogBox(const WSCbase& dialog) : PlacedMessageBox(QApplication::activeWindow(), placeOf(dialog))
    {
        setWindowTitle(QApplication::applicationDisplayName());
        setText(toQString(dialog.getProperty(WSNlabelString).getString()));
    }
};

void showPerson(const WSCmessageDialog& dialog)
{
    DialogBox box(dialog);
    execGivingFocusBack(box);
}

std::optional<std::string> askPerson(const WSCtextDialog& dialog)
{
    QInputDialog box(QApplication::activeWindow());
    box.setWindowTitle(toQString(dialog.getProperty(WSNtitleString).getString()));
    box.setLabelText(toQString(dialog.getProperty(WSNlabelString).getString()));
    box.move(placeOf(dialog));
    // Cancelling gives nothing, while accepting an empty field gives an empty string; callers can
    // tell the two apart.
    if (execGivingFocusBack(box) != QDialog::Accepted)
        return std::nullopt;
    return box.textValue().toStdString();
}

bool askPerson(const WSCquestionDialog& dialog)
{
    DialogBox box(dialog);
    box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
    // Enter on a freshly opened box therefore answers No.
    box.setDefaultButton(QMessageBox::No);
    // A message box returns the button pressed rather than Accepted. Escape counts as No, so only
    // a press of Yes gives true.
    return execGivingFocusBack(box) == QMessageBox::Yes;
}

} // namespace

int WSCfileSelect::popup()
{
    WSGFendSliderDrags();
    const std::optional<std::string> path = fileSelectAnswer() ? fileSelectAnswer()(*this) : askPerson(*this);
    // Cancelling returns before anything is stored, so the path from the last successful popup
    // stays.
    if (!path)
        return 0;
    fileName_ = *path;
    const std::size_t slash = fileName_.find_last_of('/');
    // The full path stays in fileName_ while the property gets only the last part: /a/b.wav shows
    // as b.wav. A path without a slash is used whole.
    setPropertyV(WSNfileName, (slash == std::string::npos ? fileName_ : fileName_.substr(slash + 1)).c_str());
    return 1;
}

int WSCmessageDialog::popup()
{
    WSGFendSliderDrags();
    if (messageAnswer())
        messageAnswer()(*this);
    else
        showPerson(*this);
    // There is nothing to cancel, so the result is the same however the box was closed.
    return 1;
}

int WSCfolderSelect::popup()
{
    WSGFendSliderDrags();
    const std::optional<std::string> path = folderSelectAnswer() ? folderSelectAnswer()(*this) : askPerson(*this);
    if (!path)
        return 0;
    folderName_ = *path;
    return 1;
}

// The text goes straight to the caller and is not kept in the dialog object.
std::optional<std::string> WSCtextDialog::popup()
{
    WSGFendSliderDrags();
    return textAnswer() ? textAnswer()(*this) : askPerson(*this);
}

int WSCquestionDialog::popup()
{
    WSGFendSliderDrags();
    // Both ways of asking give a bool, turned here into 1 for yes and 0 for no.
    return (questionAnswer() ? questionAnswer()(*this) : askPerson(*this)) ? 1 : 0;
}

int WSCsaveFileSelect::popup()
{
    WSGFendSliderDrags();
    const std::optional<std::string> path = saveFileSelectAnswer() ? saveFileSelectAnswer()(*this) : askPerson(*this);
    if (!path)
        return 0;
    // WSNfileName is left as it was: here it holds the proposed name, not the result.
    fileName_ = *path;
    return 1;
}

WSCsaveFileSelect* WSGIappSaveFileSelect()
{
    // Made on the first call and kept until the program ends; callers must not delete it.
    static WSCsaveFileSelect dialog;
    return &dialog;
}

void WSGFsetSaveFileSelectAnswer(WSCsaveFileSelectAnswer saveFileSelect)
{
    // Setting an empty function brings the real dialog back.
    saveFileSelectAnswer() = std::move(saveFileSelect);
}

int WSCaudioFileSelect::popup()
{
    WSGFendSliderDrags();
    const std::optional<std::string> path = audioFileSelectAnswer() ? audioFileSelectAnswer()(*this) : askPerson(*this);
    if (!path)
        return 0;
    // As with saving, the property keeps the proposal and only fileName_ takes the chosen path.
    fileName_ = *path;
    return 1;
}

WSCtextDialog* WSGIappTextDialog()
{
    static WSCtextDialog dialog;
    return &dialog;
}

void WSGFsetTextAnswer(WSCtextAnswer text) { textAnswer() = std::move(text); }

WSCaudioFileSelect* WSGIappAudioFileSelect()
{
    static WSCaudioFileSelect dialog;
    return &dialog;
}

void WSGFsetAudioFileSelectAnswer(WSCaudioFileSelectAnswer audioFileSelect)
{
    audioFileSelectAnswer() = std::move(audioFileSelect);
}

WSCfolderSelect* WSGIappFolderSelect()
{
    static WSCfolderSelect dialog;
    return &dialog;
}

WSCquestionDialog* WSGIappQuestionDialog()
{
    static WSCquestionDialog dialog;
    return &dialog;
}

// Replaces both at once: an empty function for either one sends that question to the user again.
void WSGFsetFolderAndQuestionAnswers(WSCfolderSelectAnswer folderSelect, WSCquestionAnswer question)
{
    folderSelectAnswer() = std::move(folderSelect);
    questionAnswer() = std::move(question);
}

WSCfileSelect* WSGIappFileSelect()
{
    // startFolder reads this same object, so the file last chosen here also decides where other
    // choosers open when no folder is remembered.
    static WSCfileSelect dialog;
    return &dialog;
}

WSCmessageDialog* WSGIappMessageDialog()
{
    static WSCmessageDialog dialog;
    return &dialog;
}

void WSGFsetDialogAnswers(WSCfileSelectAnswer fileSelect, WSCmessageAnswer message)
{
    fileSelectAnswer() = std::move(fileSelect);
    messageAnswer() = std::move(message);
}

WSCfileSelectAnswer WSGFsetFileSelectAnswer(WSCfileSelectAnswer fileSelect)
{
    // Hands back the function that was set before, so a caller can answer for a while and then
    // restore it.
    return std::exchange(fileSelectAnswer(), std::move(fileSelect));
}

std::string WSGFsetting(const char* key) { return settingValue(key).toStdString(); }

// Goes into the same settings as the choosers' folder, so the key "dialogs/folder" is already
// taken.
void WSGFkeepSetting(const char* key, const std::string& value) { keepSettingValue(key, QString::fromStdString(value)); }
