#include "toolkit/ws_dialogs.h"

#include "toolkit/ws_qt.h"
#include "toolkit/ws_widgets.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QWindow>

#include <utility>

namespace {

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

WSCsaveFileSelectAnswer& saveFileSelectAnswer()
{
    static WSCsaveFileSelectAnswer answer;
    return answer;
}

QPoint placeOf(const WSCbase& dialog)
{
    return {int(static_cast<short>(std::strtol(dialog.getProperty(WSNx).getString(), nullptr, 10))),
            int(static_cast<short>(std::strtol(dialog.getProperty(WSNy).getString(), nullptr, 10)))};
}

std::optional<std::string> askPerson(const WSCfileSelect& dialog)
{
    QFileDialog chooser(QApplication::activeWindow());
    chooser.setOption(QFileDialog::DontUseNativeDialog);
    chooser.setWindowTitle(QStringLiteral("select WAVE"));
    chooser.setFileMode(QFileDialog::ExistingFile);
    chooser.setNameFilters({QStringLiteral("WAV files (*.wav *.WAV)"), QStringLiteral("All files (*)")});
    chooser.move(placeOf(dialog));
    if (chooser.exec() != QDialog::Accepted || chooser.selectedFiles().isEmpty())
        return std::nullopt;
    return QFile::encodeName(chooser.selectedFiles().first()).toStdString();
}

std::optional<std::string> askPersonForFolder(const WSCfolderSelect& dialog)
{
    QFileDialog chooser(QApplication::activeWindow());
    chooser.setOption(QFileDialog::DontUseNativeDialog);
    chooser.setWindowTitle(toQString(dialog.getProperty(WSNtitleString).getString()));
    chooser.setFileMode(QFileDialog::Directory);
    chooser.setOption(QFileDialog::ShowDirsOnly);
    chooser.move(placeOf(dialog));
    if (chooser.exec() != QDialog::Accepted || chooser.selectedFiles().isEmpty())
        return std::nullopt;
    return QFile::encodeName(chooser.selectedFiles().first()).toStdString();
}

std::optional<std::string> askPersonForSaveName(const WSCsaveFileSelect& dialog)
{
    QFileDialog chooser(QApplication::activeWindow());
    chooser.setOption(QFileDialog::DontUseNativeDialog);
    chooser.setWindowTitle(toQString(dialog.getProperty(WSNtitleString).getString()));
    chooser.setAcceptMode(QFileDialog::AcceptSave);
    chooser.setFileMode(QFileDialog::AnyFile);
    chooser.setNameFilters({QStringLiteral("WAV files (*.wav *.WAV)"), QStringLiteral("All files (*)")});
    chooser.setDefaultSuffix(QStringLiteral("wav"));
    chooser.move(placeOf(dialog));
    if (chooser.exec() != QDialog::Accepted || chooser.selectedFiles().isEmpty())
        return std::nullopt;
    return QFile::encodeName(chooser.selectedFiles().first()).toStdString();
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
        windowHandle()->setFramePosition(place_);
    }

private:
    QPoint place_;
};

void showPerson(const WSCmessageDialog& dialog)
{
    PlacedMessageBox box(QApplication::activeWindow(), placeOf(dialog));
    box.setWindowTitle(QApplication::applicationDisplayName());
    box.setText(toQString(dialog.getProperty(WSNlabelString).getString()));
    box.exec();
}

bool askPerson(const WSCquestionDialog& dialog)
{
    PlacedMessageBox box(QApplication::activeWindow(), placeOf(dialog));
    box.setWindowTitle(QApplication::applicationDisplayName());
    box.setText(toQString(dialog.getProperty(WSNlabelString).getString()));
    box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
    box.setDefaultButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

} // namespace

int WSCfileSelect::popup()
{
    WSGFendSliderDrags();
    const std::optional<std::string> path = fileSelectAnswer() ? fileSelectAnswer()(*this) : askPerson(*this);
    if (!path)
        return 0;
    fileName_ = *path;
    const std::size_t slash = fileName_.find_last_of('/');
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
    return 1;
}

int WSCfolderSelect::popup()
{
    WSGFendSliderDrags();
    const std::optional<std::string> path = folderSelectAnswer() ? folderSelectAnswer()(*this) : askPersonForFolder(*this);
    if (!path)
        return 0;
    folderName_ = *path;
    return 1;
}

int WSCquestionDialog::popup()
{
    WSGFendSliderDrags();
    return (questionAnswer() ? questionAnswer()(*this) : askPerson(*this)) ? 1 : 0;
}

int WSCsaveFileSelect::popup()
{
    WSGFendSliderDrags();
    const std::optional<std::string> path = saveFileSelectAnswer() ? saveFileSelectAnswer()(*this) : askPersonForSaveName(*this);
    if (!path)
        return 0;
    fileName_ = *path;
    return 1;
}

WSCsaveFileSelect* WSGIappSaveFileSelect()
{
    static WSCsaveFileSelect dialog;
    return &dialog;
}

void WSGFsetSaveFileSelectAnswer(WSCsaveFileSelectAnswer saveFileSelect)
{
    saveFileSelectAnswer() = std::move(saveFileSelect);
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

void WSGFsetFolderAndQuestionAnswers(WSCfolderSelectAnswer folderSelect, WSCquestionAnswer question)
{
    folderSelectAnswer() = std::move(folderSelect);
    questionAnswer() = std::move(question);
}

WSCfileSelect* WSGIappFileSelect()
{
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
    return std::exchange(fileSelectAnswer(), std::move(fileSelect));
}
