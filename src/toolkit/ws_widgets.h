// The widget classes the application builds its window from.
#pragma once

#include "toolkit/ws_base.h"

class QImage;
class QStatusBar;

#include <memory>
#include <string>
#include <utility>
#include <vector>

// While one lives, what the screen adds of one kind is left out of what is painted: pictures of the
// window taken for files and the clipboard show only what was built.
template <class Kind>
class WSCleftOut {
public:
    WSCleftOut() { ++count_; }
    ~WSCleftOut() { --count_; }
    WSCleftOut(const WSCleftOut&) = delete;
    WSCleftOut& operator=(const WSCleftOut&) = delete;
    static bool active() { return count_ > 0; }

private:
    static inline int count_ = 0;
};

// The notes (the drawing areas' and the window's), which are for the person at the screen.
using WSCnotesHidden = WSCleftOut<struct WSCnotes>;
// The views' scales: the window as built shows none.
using WSCscalesHidden = WSCleftOut<struct WSCscales>;

class WSCmainWindow : public WSCbase {
public:
    static constexpr const char* kClassName = "WSCmainWindow";
    WSCmainWindow(WSCbase* parent, const char* instanceName);
    const char* getClassName() const override { return kClassName; }
    void* cast(const char* className) override;
    void initialize() override;

    // A short note, on the screen only: in the status line when the window has one, until the next
    // note or action (clearNote); else at the foot of the window for about two seconds. note() is
    // the note shown, "" when none.
    void showNote(const std::string& text);
    void clearNote();
    std::string note() const;

    // The built children stand on a board of their own, at their built places: the board is the
    // window's size until the screen's layout takes both over (leaveSizeToScreen), places the
    // board where it likes and gives the window a size the user may change. The window's
    // properties keep the built size either way.
    QWidget* childHost() const override { return board_; }
    QWidget* board() const { return board_; }
    void leaveSizeToScreen();

    // The window as built, whatever the screen adds: its children painted at their built places on
    // its background, WSNwidth x WSNheight, with no note.
    QImage builtPicture() const;

    // A status line at the foot of the screen, made at the first call; notes go there from then on.
    QStatusBar* statusLine();

protected:
    void propertyChanged(const std::string& name) override;

private:
    // WSNx and WSNy follow the window wherever it is moved: its frame's top-left on the screen.
    class Frame;
    QWidget* board_ = nullptr;
    bool sizedByScreen_ = false;
};

// A push button; Enter and Return press it when it has the focus.
class WSCvbtn : public WSCbase {
public:
    static constexpr const char* kClassName = "WSCvbtn";
    WSCvbtn(WSCbase* parent, const char* instanceName) : WSCbase(parent, instanceName) {}
    const char* getClassName() const override { return kClassName; }
    void* cast(const char* className) override;
    void initialize() override;

protected:
    void propertyChanged(const std::string& name) override;
};

// A label; a text too long for its width is shown elided in the middle, with the whole text as
// its tooltip. WSNlabelString always holds the whole text.
class WSCvlabel : public WSCbase {
public:
    static constexpr const char* kClassName = "WSCvlabel";
    WSCvlabel(WSCbase* parent, const char* instanceName) : WSCbase(parent, instanceName) {}
    const char* getClassName() const override { return kClassName; }
    void* cast(const char* className) override;
    void initialize() override;

protected:
    void propertyChanged(const std::string& name) override;
};

// A horizontal slider. The user's moves fire trigger 3 on every value change and trigger 2 when the
// move is finished (released after a drag, a click in the groove, a key press). A drag that ends
// without a release (the slider loses the focus, its window is hidden or deactivated, a dialog
// opens) finishes as a release would.
class WSCvslider : public WSCbase {
public:
    static constexpr const char* kClassName = "WSCvslider";
    WSCvslider(WSCbase* parent, const char* instanceName);
    ~WSCvslider() override;
    const char* getClassName() const override { return kClassName; }
    void* cast(const char* className) override;
    void initialize() override;

    // What a user's move does: the value goes to p within [minimum, maximum] (nowhere when the
    // range is empty), then trigger 3; finished moves also fire trigger 2.
    void userMoveTo(long p, bool finished);
    // Finishes a drag in progress, as letting go would; nothing when there is none.
    void endDrag();

protected:
    void propertyChanged(const std::string& name) override;

private:
    class DragEnd;
    void showRange();

    DragEnd* dragEnd_ = nullptr; // a child of the on-screen slider
};

// Finishes every slider's drag; the dialogs do this before they take the user's attention.
void WSGFendSliderDrags();

// A device's picture in the screen's own layout (QImage::Format_RGB32), into into.
void WSGFtoScreenImage(const WSDdev& dev, QImage& into);

// A non-editable combo box; its items come from WSNmenuItems ("a,b,c") and it shows WSNlabelString.
// Choosing an item makes it the label, then fires trigger 2. The wheel chooses only while the box
// has the keyboard focus, so a wheel turned over it on the way elsewhere changes nothing.
class WSCcomboBox : public WSCbase {
public:
    static constexpr const char* kClassName = "WSCcomboBox";
    WSCcomboBox(WSCbase* parent, const char* instanceName);
    const char* getClassName() const override { return kClassName; }
    void* cast(const char* className) override;
    void initialize() override;

    // What a user's choice does; false (and nothing happens) when text is not one of the items.
    bool userChoose(const std::string& text);

protected:
    void propertyChanged(const std::string& name) override;

private:
    void showLabel();
};

// A drawing area shows its window device. Trigger 0 fires once, when it is first shown;
// trigger 9 fires whenever it must be repainted.
class WSCvdrawingArea : public WSCbase {
public:
    static constexpr const char* kClassName = "WSCvdrawingArea";
    WSCvdrawingArea(WSCbase* parent, const char* instanceName);
    ~WSCvdrawingArea() override;
    const char* getClassName() const override { return kClassName; }
    void* cast(const char* className) override;
    void initialize() override;
    WSDdev* getdev() override;

    // Marks painted over the picture on the screen only, in the area's pixels: a light band over
    // the columns bandFrom..bandTo, a one-pixel cursor column and a trace. The window device and what is
    // drawn into it are untouched. The area is repainted when the marks change.
    struct ScreenMarks {
        long bandFrom = -1, bandTo = -1;         // no band while bandFrom < 0
        long cursor = -1;                        // no cursor while < 0
        std::vector<std::pair<int, int>> trace;  // a polyline (x, y) over the picture
        std::string note;                        // a line of text in the middle; none while empty
        bool operator==(const ScreenMarks&) const = default;
    };
    void setScreenMarks(const ScreenMarks& marks);
    const ScreenMarks& screenMarks() const { return marks_; }

    // A scale along the bottom edge, on the screen only (like the notes, in no picture taken of the
    // window): at each column x, a tick and its text. A tick with a row y (>= 0) stands at the left
    // edge instead, at that row.
    struct ScaleTick {
        int x;
        std::string text;
        int y = -1;
        bool operator==(const ScaleTick&) const = default;
    };
    void setScaleTicks(const std::vector<ScaleTick>& ticks);
    const std::vector<ScaleTick>& scaleTicks() const { return ticks_; }


private:
    class Surface;
    friend class Surface;
    std::unique_ptr<WSDwindowDev> windowDev_;
    bool initialized_ = false;
    bool painting_ = false;
    bool pictureCopied_ = false; // the window device got a new picture since the last paint
    ScreenMarks marks_;
    std::vector<ScaleTick> ticks_;
};
