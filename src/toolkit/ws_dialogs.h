// The application's file selection and message dialogs. Both are modal and placed at WSNx, WSNy;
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

WSCfileSelect* WSGIappFileSelect();
WSCmessageDialog* WSGIappMessageDialog();

// Answers a file selection: the accepted path, or nothing when cancelled.
using WSCfileSelectAnswer = std::function<std::optional<std::string>(const WSCfileSelect&)>;
// Sees a message dialog and dismisses it.
using WSCmessageAnswer = std::function<void(const WSCmessageDialog&)>;

// Replaces the person at the dialogs; empty functions bring back the real dialogs.
void WSGFsetDialogAnswers(WSCfileSelectAnswer fileSelect, WSCmessageAnswer message);
// Replaces only who answers the file selection; returns who did, to be put back.
WSCfileSelectAnswer WSGFsetFileSelectAnswer(WSCfileSelectAnswer fileSelect);
