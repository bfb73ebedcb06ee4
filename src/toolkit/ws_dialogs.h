// The application's file selection and message dialogs. Both are modal and placed at WSNx, WSNy;
// the file dialogs start in the folder last chosen in one (kept between runs in the user's settings;
// before any, the folder of the file last opened, or the home folder);
// a slider drag in progress finishes before either opens. Message boxes carry the application's
// display name as their title.
// Who answers them can be replaced, so that scripts and tests answer without a person.
#pragma once

#include "toolkit/ws_base.h"

#include <functional>
#include <optional>
#include <string>

class WSCfileSelect : public WSCbase {
public:
    static constexpr const char* kClassName = "WSCfileSelect";
    WSCfileSelect() : WSCbase(nullptr, "fileSelect", false) {}
    const char* getClassName() const override { return kClassName; }
    // 1 when a file was accepted; then getFileName() is its path and WSNfileName its bare name.
    int popup();
    const char* getFileName() const { return fileName_.c_str(); }

private:
    std::string fileName_;
};

class WSCmessageDialog : public WSCbase {
public:
    static constexpr const char* kClassName = "WSCmessageDialog";
    WSCmessageDialog() : WSCbase(nullptr, "messageDialog", false) {}
    const char* getClassName() const override { return kClassName; }
    // Shows WSNlabelString until dismissed.
    int popup();
};

// Chooses a folder; titled with WSNtitleString.
class WSCfolderSelect : public WSCbase {
public:
    static constexpr const char* kClassName = "WSCfolderSelect";
    WSCfolderSelect() : WSCbase(nullptr, "folderSelect", false) {}
    const char* getClassName() const override { return kClassName; }
    // 1 when a folder was chosen; then getFolderName() is its path.
    int popup();
    const char* getFolderName() const { return folderName_.c_str(); }

private:
    std::string folderName_;
};

// Chooses a file name to save under; titled with WSNtitleString, proposing WSNfileName.
class WSCsaveFileSelect : public WSCbase {
public:
    static constexpr const char* kClassName = "WSCsaveFileSelect";
    WSCsaveFileSelect() : WSCbase(nullptr, "saveFileSelect", false) {}
    const char* getClassName() const override { return kClassName; }
    // 1 when a name was chosen; then getFileName() is its path.
    int popup();
    const char* getFileName() const { return fileName_.c_str(); }

private:
    std::string fileName_;
};

// Chooses an existing sound file of any kind; titled with WSNtitleString, starting on the file
// WSNfileName names (a path) when it is set, offering first the files WSNfilePatterns matches
// ("*.flac *.mp3"), then all files.
class WSCaudioFileSelect : public WSCbase {
public:
    static constexpr const char* kClassName = "WSCaudioFileSelect";
    WSCaudioFileSelect() : WSCbase(nullptr, "audioFileSelect", false) {}
    const char* getClassName() const override { return kClassName; }
    // 1 when a file was accepted; then getFileName() is its path.
    int popup();
    const char* getFileName() const { return fileName_.c_str(); }

private:
    std::string fileName_;
};

// Asks WSNlabelString with "Yes" and "No".
class WSCquestionDialog : public WSCbase {
public:
    static constexpr const char* kClassName = "WSCquestionDialog";
    WSCquestionDialog() : WSCbase(nullptr, "questionDialog", false) {}
    const char* getClassName() const override { return kClassName; }
    // 1 for yes, 0 for no.
    int popup();
};

// Asks for a line of text: WSNlabelString says what for, WSNtitleString titles it.
class WSCtextDialog : public WSCbase {
public:
    static constexpr const char* kClassName = "WSCtextDialog";
    WSCtextDialog() : WSCbase(nullptr, "textDialog", false) {}
    const char* getClassName() const override { return kClassName; }
    // The text given, or nothing when cancelled.
    std::optional<std::string> popup();
};

WSCfileSelect* WSGIappFileSelect();
WSCtextDialog* WSGIappTextDialog();
WSCmessageDialog* WSGIappMessageDialog();
WSCfolderSelect* WSGIappFolderSelect();
WSCquestionDialog* WSGIappQuestionDialog();
WSCsaveFileSelect* WSGIappSaveFileSelect();
WSCaudioFileSelect* WSGIappAudioFileSelect();

// Answers a file selection: the accepted path, or nothing when cancelled.
using WSCfileSelectAnswer = std::function<std::optional<std::string>(const WSCfileSelect&)>;
// Sees a message dialog and dismisses it.
using WSCmessageAnswer = std::function<void(const WSCmessageDialog&)>;

// Replaces the person at the dialogs; empty functions bring back the real dialogs.
void WSGFsetDialogAnswers(WSCfileSelectAnswer fileSelect, WSCmessageAnswer message);
// Replaces only who answers the file selection; returns who did, to be put back.
WSCfileSelectAnswer WSGFsetFileSelectAnswer(WSCfileSelectAnswer fileSelect);

// Answers a folder selection (the chosen path, or nothing) and a question (true for yes).
using WSCfolderSelectAnswer = std::function<std::optional<std::string>(const WSCfolderSelect&)>;
using WSCquestionAnswer = std::function<bool(const WSCquestionDialog&)>;
// Replaces the person at those two; empty functions bring back the real dialogs.
void WSGFsetFolderAndQuestionAnswers(WSCfolderSelectAnswer folderSelect, WSCquestionAnswer question);
// Answers the save-file selection (the chosen path, or nothing); empty brings back the real one.
using WSCsaveFileSelectAnswer = std::function<std::optional<std::string>(const WSCsaveFileSelect&)>;
void WSGFsetSaveFileSelectAnswer(WSCsaveFileSelectAnswer saveFileSelect);
// Answers the sound-file selection (the chosen path, or nothing); empty brings back the real one.
using WSCaudioFileSelectAnswer = std::function<std::optional<std::string>(const WSCaudioFileSelect&)>;
void WSGFsetAudioFileSelectAnswer(WSCaudioFileSelectAnswer audioFileSelect);

// Answers the text dialog (the text, or nothing); empty brings back the real one.
using WSCtextAnswer = std::function<std::optional<std::string>(const WSCtextDialog&)>;
void WSGFsetTextAnswer(WSCtextAnswer text);

// The user's settings, kept between runs: the value kept under key ("" when none), and keeping one.
std::string WSGFsetting(const char* key);
void WSGFkeepSetting(const char* key, const std::string& value);
