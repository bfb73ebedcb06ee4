/*
 * Puts the toolkit's objects on screen as Qt widgets. An object's state lives in its named
 * properties; initialize() makes the widget, and propertyChanged() carries later changes into it.
 * The user's actions travel the other way: the new value is stored first and execProcedure() runs
 * afterwards, so that a procedure already reads it. Where a program's own change would look like
 * the user's, the widget's signals are blocked meanwhile. The drawing area shows a picture held in
 * a memory device, which its expose procedures fill, and lays marks, scales and notes over it
 * without changing the picture.
 */
#include "toolkit/ws_widgets.h"

#include "toolkit/ws_qt.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QComboBox>
#include <QEvent>
#include <QFontMetrics>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>

#include <tmmintrin.h>
#include <QPolygon>
#include <QPushButton>
#include <QTimer>
#include <QSignalBlocker>
#include <QSlider>
#include <QStatusBar>
#include <QWidget>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <sstream>

namespace {

// Without a parent object the result is null, which makes the new Qt widget a window of its own.
QWidget* parentWidget(WSCbase* parent)
{
    return parent ? parent->childHost() : nullptr;
}

// Compares class names by their text and climbs one base at a time until one matches. Naming Base
// in the call makes it non-virtual; a virtual call would land in the same override again and never
// end.
template <class Self, class Base>
void* castAs(Self* self, const char* className)
{
    return std::strcmp(className, Self::kClassName) == 0 ? static_cast<void*>(self) : self->Base::cast(className);
}

// Saturates where a plain conversion could wrap: with a 64-bit long, 3000000000 becomes 2147483647
// and not a negative number.
int toInt(long value)
{
    return int(std::clamp<long>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

} // namespace

// Main window

class WSCmainWindow::Frame : public QWidget {
public:
    Frame(WSCmainWindow* window, QWidget* parent) : QWidget(parent), window_(window) {}

protected:
    // Keeps WSNx and WSNy at the window's real place. A change of size alone also moves the window
    // to the stored position, so stale values would make it jump back.
    void moveEvent(QMoveEvent*) override
    {
        // A top-level widget's pos() is its frame's top-left corner on the screen.
        window_->storeProperty(WSNx, std::to_string(pos().x()));
        window_->storeProperty(WSNy, std::to_string(pos().y()));
    }

private:
    WSCmainWindow* window_;
};

namespace {

// The window's note: a pale box at the foot of the window, painted by itself so that nothing of it
// is painted while notes are hidden; it hides itself when its time is up.
class WindowNote : public QWidget {
public:
    explicit WindowNote(QWidget* window) : QWidget(window)
    {
        setObjectName(QStringLiteral("windowNote"));
        // Clicks on the box reach whatever lies under it.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        hide();
        timer_.setSingleShot(true);
        QObject::connect(&timer_, &QTimer::timeout, this, &QWidget::hide);
    }

    void popUp(const QString& text)
    {
        text_ = text;
        // The text is centred, so the extra 24 and 12 leave 12 pixels at each side and 6 above and
        // below. A text of 100 by 16 gives a box of 124 by 28, which a 400 by 300 window shows at
        // 138, 260.
        const QSize size = fontMetrics().size(Qt::TextSingleLine, text_) + QSize(24, 12);
        const QWidget* window = parentWidget();
        setGeometry((window->width() - size.width()) / 2, window->height() - size.height() - 12, size.width(), size.height());
        // Children made after the note would otherwise cover it.
        raise();
        QWidget::show();
        update();
        // Starting a running timer begins its time anew, so a second note gets its full two
        // seconds.
        timer_.start(2000);
    }

    const QString& text() const { return text_; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        // The widget stays visible and its timer goes on; only the drawing is left out.
        if (WSCnotesHidden::active())
            return;
        QPainter painter(this);
        painter.fillRect(rect(), QColor(255, 250, 220));
        painter.setPen(QColor(120, 100, 40));
        // An outline one pixel wide reaches one pixel beyond the rectangle's size, hence the right
        // and bottom edges are drawn in by one.
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
        painter.setPen(Qt::black);
        painter.drawText(rect(), Qt::AlignCenter, text_);
    }

private:
    QString text_;
    QTimer timer_;
};

} // namespace

WSCmainWindow::WSCmainWindow(WSCbase* parent, const char* instanceName) : WSCbase(parent, instanceName)
{
    defaultWidth_ = 400;
    defaultHeight_ = 300;
}

void* WSCmainWindow::cast(const char* className) { return castAs<WSCmainWindow, WSCbase>(this, className); }

void WSCmainWindow::initialize()
{
    adopt(new Frame(this, parentWidget(getParent())));
    widget_->setObjectName(getInstanceName());
    // Gets the built size in propertyChanged() and keeps it once leaveSizeToScreen() has freed the
    // window itself.
    board_ = new QWidget(widget_);
    board_->setObjectName(QStringLiteral("builtBoard"));
}

// Notes go to the status line once statusLine() has made one; until then to a floating box, made
// at the first note and used again. Before initialize() a note is dropped.
void WSCmainWindow::showNote(const std::string& text)
{
    if (!widget_)
        return;
    if (auto* line = widget_->findChild<QStatusBar*>(QString(), Qt::FindDirectChildrenOnly)) {
        line->showMessage(toQString(text));
        return;
    }
    // WindowNote has no meta-object of its own, so the object name is what tells it from the other
    // child widgets.
    auto* note = widget_->findChild<WindowNote*>(QStringLiteral("windowNote"), Qt::FindDirectChildrenOnly);
    if (!note)
        note = new WindowNote(widget_);
    note->popUp(toQString(text));
}

// Concerns the status line alone; the floating box goes when its timer ends.
void WSCmainWindow::clearNote()
{
    if (auto* line = widget_ ? widget_->findChild<QStatusBar*>(QString(), Qt::FindDirectChildrenOnly) : nullptr)
        line->clearMessage();
}

// Looks in the same order as showNote(). The floating box keeps its last text after hiding, so it
// counts only while visible.
std::string WSCmainWindow::note() const
{
    if (!widget_)
        return {};
    if (const auto* line = widget_->findChild<QStatusBar*>(QString(), Qt::FindDirectChildrenOnly))
        return line->currentMessage().toStdString();
    const auto* note = widget_->findChild<WindowNote*>(QStringLiteral("windowNote"), Qt::FindDirectChildrenOnly);
    return note && note->isVisible() ? note->text().toStdString() : std::string();
}

// Makes the line at the first call and returns the same one later. It needs the widget, so
// initialize() must have run.
QStatusBar* WSCmainWindow::statusLine()
{
    if (auto* line = widget_->findChild<QStatusBar*>(QString(), Qt::FindDirectChildrenOnly))
        return line;
    auto* line = new QStatusBar(widget_);
    line->setSizeGripEnabled(false);
    line->show();
    return line;
}

void WSCmainWindow::leaveSizeToScreen()
{
    sizedByScreen_ = true;
    if (widget_) {
        // setFixedSize() had set both limits to the built size; both must be lifted before the
        // window can be resized. Later property changes still move the window but no longer size
        // it.
        widget_->setMinimumSize(0, 0);
        widget_->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    }
}

// Draws the window as it was built, whatever size the screen has given it, into an image of the
// size the properties name.
QImage WSCmainWindow::builtPicture() const
{
    // These two objects hide notes and scales for as long as they live, so the paint events that
    // render() causes below leave them out.
    const WSCnotesHidden notesHidden;
    const WSCscalesHidden scalesHidden;
    QImage image(int(longProperty(WSNwidth, defaultWidth_)), int(longProperty(WSNheight, defaultHeight_)), QImage::Format_RGB32);
    // A new QImage holds undefined pixels, so the gaps between the children must be filled.
    image.fill(widget_->palette().color(widget_->backgroundRole()));
    QPainter painter(&image);
    // Takes the direct children and places them by their WSNx and WSNy, not by where their widgets
    // stand now. isVisibleTo() leaves out the hidden ones, yet works while the window itself is
    // not shown.
    for (WSCbase* object : WSGIappObjectList()->all()) {
        QWidget* child = object->getParent() == this ? object->qwidget() : nullptr;
        if (child && child->isVisibleTo(widget_))
            child->render(&painter, QPoint(int(std::strtol(object->getProperty(WSNx).getString(), nullptr, 10)),
                                           int(std::strtol(object->getProperty(WSNy).getString(), nullptr, 10))),
                          QRegion(),
                          QWidget::DrawWindowBackground | QWidget::DrawChildren);
    }
    return image;
}

void WSCmainWindow::propertyChanged(const std::string& name)
{
    if (!widget_)
        return;
    if (name == WSNtitleString) {
        widget_->setWindowTitle(toQString(getProperty(WSNtitleString).getString()));
    } else if (name == WSNx || name == WSNy || name == WSNwidth || name == WSNheight) {
        // A change of one of the four applies position and size together, from the stored values.
        widget_->move(int(longProperty(WSNx)), int(longProperty(WSNy)));
        if (!sizedByScreen_) {
            const QSize built(int(longProperty(WSNwidth, defaultWidth_)), int(longProperty(WSNheight, defaultHeight_)));
            widget_->setFixedSize(built);
            board_->resize(built);
        }
    } else {
        WSCbase::propertyChanged(name);
    }
}

// Button

namespace {

// Enter and Return press a focused button (Space may be the application's own key).
class ReturnPresses : public QObject {
public:
    using QObject::QObject;

protected:
    // Installed on push buttons alone, which the cast below relies on. click() emits the same
    // signal as the mouse does, so the activation runs by one path; returning true keeps the key
    // from being handled again.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key != Qt::Key_Return && key != Qt::Key_Enter)
            return false;
        static_cast<QPushButton*>(watched)->click();
        return true;
    }
};

} // namespace

void* WSCvbtn::cast(const char* className) { return castAs<WSCvbtn, WSCbase>(this, className); }

void WSCvbtn::initialize()
{
    auto* button = new QPushButton(parentWidget(getParent()));
    button->setObjectName(getInstanceName());
    // Tab reaches the button but a click does not move the focus to it, so the keyboard stays with
    // the widget that had it.
    button->setFocusPolicy(Qt::TabFocus);
    QObject::connect(button, &QPushButton::clicked, [this] { execProcedure(WSEV_ACTIVATE); });
    // The button is the filter's parent and deletes it.
    button->installEventFilter(new ReturnPresses(button));
    adopt(button);
    placeWidget();
}

void WSCvbtn::propertyChanged(const std::string& name)
{
    if (name == WSNlabelString && widget_)
        static_cast<QPushButton*>(widget_)->setText(toQString(getProperty(WSNlabelString).getString()));
    else
        WSCbase::propertyChanged(name);
}

// Label

void* WSCvlabel::cast(const char* className) { return castAs<WSCvlabel, WSCbase>(this, className); }

namespace {

// Shortens a text that is too wide. The whole text is kept apart from the shown one, because a
// label shortened from its own shown text could never grow back when widened.
class ElidingLabel : public QLabel {
public:
    using QLabel::QLabel;

    void setWholeText(const QString& text)
    {
        whole_ = text;
        showFitting();
    }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QLabel::resizeEvent(event);
        showFitting();
    }

private:
    void showFitting()
    {
        // Cutting in the middle keeps both the beginning and the end readable.
        const QString shown = fontMetrics().elidedText(whole_, Qt::ElideMiddle, contentsRect().width());
        setText(shown);
        // An empty tool tip means none, so one appears only where something was cut.
        setToolTip(shown == whole_ ? QString() : whole_);
    }

    QString whole_;
};

} // namespace

void WSCvlabel::initialize()
{
    auto* label = new ElidingLabel(parentWidget(getParent()));
    label->setObjectName(getInstanceName());
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    adopt(label);
    placeWidget();
}

void WSCvlabel::propertyChanged(const std::string& name)
{
    if (name == WSNlabelString && widget_)
        static_cast<ElidingLabel*>(widget_)->setWholeText(toQString(getProperty(WSNlabelString).getString()));
    else
        WSCbase::propertyChanged(name);
}

// Slider

class WSCvslider::DragEnd : public QObject {
public:
    explicit DragEnd(WSCvslider* slider) : slider_(slider) {}

protected:
    // Ends a drag on events after which the mouse release may never arrive, such as the window
    // losing activation or being blocked by a modal dialog. It only looks on: returning false lets
    // each event go its usual way.
    bool eventFilter(QObject*, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::FocusOut:
        case QEvent::Hide:
        case QEvent::WindowDeactivate:
        case QEvent::WindowStateChange:
        case QEvent::WindowBlocked:
            slider_->endDrag();
            break;
        default:
            break;
        }
        return false;
    }

private:
    WSCvslider* slider_;
};

WSCvslider::WSCvslider(WSCbase* parent, const char* instanceName) : WSCbase(parent, instanceName)
{
    storeProperty(WSNminimum, "0");
    storeProperty(WSNmaximum, "100");
    storeProperty(WSNvalue, "0");
    storeProperty(WSNdragInterval, "10");
    defaultHeight_ = 15;
}

void* WSCvslider::cast(const char* className) { return castAs<WSCvslider, WSCbase>(this, className); }

void WSCvslider::initialize()
{
    auto* slider = new QSlider(Qt::Horizontal, parentWidget(getParent()));
    slider->setObjectName(getInstanceName());
    slider->setFocusPolicy(Qt::StrongFocus);
    // Only the user's moves arrive here: the program's own settings block the signals.
    QObject::connect(slider, &QSlider::valueChanged, [this, slider](int value) {
        storeProperty(WSNvalue, std::to_string(value));
        execProcedure(WSEV_VALUE_CHANGE);
        // A key or the wheel moves the slider without holding it, so each such move is finished at
        // once and runs both procedures. During a drag each step runs WSEV_VALUE_CHANGE alone, and
        // the release below adds a single WSEV_ACTIVATE.
        if (!slider->isSliderDown())
            execProcedure(WSEV_ACTIVATE);
    });
    QObject::connect(slider, &QSlider::sliderReleased, [this] { execProcedure(WSEV_ACTIVATE); });
    adopt(slider);
    dragEnd_ = new DragEnd(this);
    // The slider deletes the filter with itself, unless the destructor has done so before.
    dragEnd_->setParent(slider);
    slider->installEventFilter(dragEnd_);
    // Changes of the window's state are reported to the window, so the filter must watch it
    // besides the slider.
    slider->window()->installEventFilter(dragEnd_);
    placeWidget();
    // Brings the properties stored before the widget existed, the constructor's among them, onto
    // the screen.
    showRange();
}

WSCvslider::~WSCvslider()
{
    // The slider goes after this object: its last events (losing the focus) must not reach it.
    if (widget_)
        delete dragEnd_;
}

// Does nothing without a widget or a drag, so it can be called at any time.
void WSCvslider::endDrag()
{
    auto* slider = static_cast<QSlider*>(widget_);
    if (slider && slider->isSliderDown())
        slider->setSliderDown(false); // emits sliderReleased: the activation runs
}

// No record is kept of which slider is held, so the whole object list is asked.
void WSGFendSliderDrags()
{
    for (WSCbase* object : WSGIappObjectList()->all())
        if (WSCvslider* slider = WSGFcast<WSCvslider>(object))
            slider->endDrag();
}

// Acts as the user would, in the order the widget's own signals keep: value, change, then
// activation if the move is finished.
void WSCvslider::userMoveTo(long p, bool finished)
{
    const long minimum = longProperty(WSNminimum), maximum = longProperty(WSNmaximum);
    // std::clamp needs ordered limits, so with an inverted range the value stays as it was. In a
    // range of 0 to 100, a p of 130 is stored as 100.
    if (maximum >= minimum)
        storeProperty(WSNvalue, std::to_string(std::clamp(p, minimum, maximum)));
    // The signals are blocked in there, so WSEV_VALUE_CHANGE runs once, from the next line.
    showRange();
    execProcedure(WSEV_VALUE_CHANGE);
    if (finished)
        execProcedure(WSEV_ACTIVATE);
}

void WSCvslider::showRange()
{
    auto* slider = static_cast<QSlider*>(widget_);
    if (!slider)
        return;
    // Holds until the function returns. Setting the range can move the value, and without this the
    // connected handler would store that as the user's choice.
    const QSignalBlocker blocker(slider);
    const long minimum = longProperty(WSNminimum), maximum = longProperty(WSNmaximum);
    if (maximum < minimum) {
        // No position to choose: keep the properties as they were set, refuse moves on screen.
        slider->setRange(toInt(minimum), toInt(minimum));
        slider->setEnabled(false);
    } else {
        slider->setRange(toInt(minimum), toInt(maximum));
        slider->setEnabled(true);
    }
    // Comes after the range because Qt limits a value to the range in force: going from a maximum
    // of 100 to 200 with value 150, the reverse order would show 100. The stored property itself
    // is not limited here.
    slider->setValue(toInt(longProperty(WSNvalue)));
    // At least 1, since a page step of 0 would move nothing.
    slider->setPageStep(std::max(1, toInt(longProperty(WSNdragInterval))));
}

void WSCvslider::propertyChanged(const std::string& name)
{
    if (name == WSNminimum || name == WSNmaximum || name == WSNvalue || name == WSNdragInterval)
        showRange();
    else
        WSCbase::propertyChanged(name);
}

// Combo box

namespace {

// Splits at commas and keeps spaces and empty items between commas: "a,,b" gives three items. An
// empty text gives none, and a comma at the end adds none, so "a,b," gives two.
std::vector<std::string> menuItems(const std::string& text)
{
    std::vector<std::string> items;
    std::stringstream stream(text);
    std::string item;
    while (std::getline(stream, item, ','))
        items.push_back(item);
    return items;
}

} // namespace

WSCcomboBox::WSCcomboBox(WSCbase* parent, const char* instanceName) : WSCbase(parent, instanceName)
{
    defaultHeight_ = 20;
}

void* WSCcomboBox::cast(const char* className) { return castAs<WSCcomboBox, WSCbase>(this, className); }

namespace {

class FocusedWheelOnly : public QObject {
public:
    using QObject::QObject;

protected:
    // Takes the wheel from a combo box without the focus, so that scrolling across it cannot
    // change its choice.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Wheel || static_cast<QWidget*>(watched)->hasFocus())
            return false;
        return true;
    }
};

} // namespace

void WSCcomboBox::initialize()
{
    auto* combo = new QComboBox(parentWidget(getParent()));
    combo->setObjectName(getInstanceName());
    combo->setEditable(false);
    combo->setFocusPolicy(Qt::StrongFocus);
    combo->installEventFilter(new FocusedWheelOnly(combo));
    // Qt emits this for the user's choices and not for setCurrentIndex(), and also when the
    // current item is chosen again, so the activation then runs once more.
    QObject::connect(combo, &QComboBox::activated, [this, combo](int index) {
        userChoose(combo->itemText(index).toStdString());
    });
    adopt(combo);
    placeWidget();
}

// Accepts only a text among the items of WSNmenuItems; for another it returns false, having
// changed and run nothing. The label is stored and shown before the activation runs.
bool WSCcomboBox::userChoose(const std::string& text)
{
    const std::vector<std::string> items = menuItems(getProperty(WSNmenuItems).getString());
    if (std::find(items.begin(), items.end(), text) == items.end())
        return false;
    storeProperty(WSNlabelString, text);
    showLabel();
    execProcedure(WSEV_ACTIVATE);
    return true;
}

void WSCcomboBox::showLabel()
{
    auto* combo = static_cast<QComboBox*>(widget_);
    if (!combo)
        return;
    const QSignalBlocker blocker(combo);
    const QString label = toQString(getProperty(WSNlabelString).getString());
    // Gives -1 when the label is not among the items. With no current item the combo box shows its
    // placeholder, so the label still appears. Of equal items the first is taken.
    const int index = combo->findText(label);
    combo->setPlaceholderText(label);
    combo->setCurrentIndex(index);
}

void WSCcomboBox::propertyChanged(const std::string& name)
{
    auto* combo = static_cast<QComboBox*>(widget_);
    if (combo && name == WSNmenuItems) {
        const QSignalBlocker blocker(combo);
        combo->clear();
        for (const std::string& item : menuItems(getProperty(WSNmenuItems).getString()))
            combo->addItem(toQString(item));
        // Clearing the list lost the current item, so it is looked up again among the new ones.
        showLabel();
    } else if (combo && name == WSNlabelString) {
        showLabel();
    } else {
        WSCbase::propertyChanged(name);
    }
}

namespace {

// Packs red, green and blue bytes into one word with full alpha: 0x12, 0x34, 0x56 become
// 0xff123456.
void rowToScreen(const uint8_t* from, uint32_t* to, int width)
{
    for (int x = 0; x < width; ++x, from += 3)
        to[x] = 0xff000000u | uint32_t(from[0]) << 16 | uint32_t(from[1]) << 8 | from[2];
}

// Four pixels a step: their twelve bytes reordered by one shuffle, the alpha set by one or.
__attribute__((target("ssse3"))) void rowToScreenSsse3(const uint8_t* from, uint32_t* to, int width)
{
    // In memory a pixel's word begins with its lowest byte, blue, so each group of three is
    // reversed. An index of -1 writes zero, leaving room for the alpha.
    const __m128i order = _mm_setr_epi8(2, 1, 0, -1, 5, 4, 3, -1, 8, 7, 6, -1, 11, 10, 9, -1);
    const __m128i opaque = _mm_set1_epi32(int(0xff000000u));
    int x = 0;
    // Sixteen bytes are read for twelve: the last step stops where that would pass the row.
    for (; x + 6 <= width; x += 4, from += 12) {
        // An unaligned load, since steps of twelve bytes do not keep to sixteen-byte borders.
        const __m128i rgb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + x), _mm_or_si128(_mm_shuffle_epi8(rgb, order), opaque));
    }
    // Finishes what the steps left, five pixels at most. A row of 10 takes steps at 0 and 4 and
    // leaves 2; a row narrower than 6 is done entirely here.
    rowToScreen(from, to + x, width - x);
}

} // namespace

// Converted here a row at a time: Qt's conversion of an RGB888 image hands pictures of more than
// 65,536 pixels to its thread pool, which costs more than it saves at every paint, and leaves
// threads of its own behind.
void WSGFtoScreenImage(const WSDdev& dev, QImage& into)
{
    // The processor is asked once, at the first call, and the choice holds for the rest of the
    // run.
    static const auto convertRow = __builtin_cpu_supports("ssse3") ? rowToScreenSsse3 : rowToScreen;
    const int width = int(dev.width()), height = int(dev.height());
    // An image that already fits is written over, so repeated paints of one size need no new
    // memory.
    if (into.width() != width || into.height() != height || into.format() != QImage::Format_RGB32)
        into = QImage(width, height, QImage::Format_RGB32);
    // The device's rows follow each other without padding, three bytes a pixel, while scanLine()
    // finds the image's own rows. The offset is computed in std::size_t so that a large picture
    // does not overflow an int.
    for (int y = 0; y < height; ++y)
        convertRow(dev.pixels() + std::size_t(y) * std::size_t(width) * 3, reinterpret_cast<uint32_t*>(into.scanLine(y)), width);
}

// Drawing area

class WSCvdrawingArea::Surface : public QWidget {
public:
    Surface(WSCvdrawingArea* area, QWidget* parent) : QWidget(parent), area_(area)
    {
        // Qt then does not clear the background, so paintEvent() must cover the whole area itself.
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

protected:
    void showEvent(QShowEvent*) override
    {
        if (!area_->initialized_) {
            // Set before the procedure runs, so that a show event caused by it cannot start it
            // again.
            area_->initialized_ = true;
            area_->execProcedure(WSEV_INITIALIZE);
        }
    }

    void paintEvent(QPaintEvent*) override
    {
        // The expose procedures copy the picture into the window device; no repaint is asked for
        // while this one runs. A repaint asked for by such a copy already has the new picture.
        if (!area_->pictureCopied_) {
            area_->painting_ = true;
            area_->execProcedure(WSEV_EXPOSE);
            area_->painting_ = false;
        }
        // Holds for one paint: the next one runs the expose procedures again unless another copy
        // has been made by then.
        area_->pictureCopied_ = false;
        WSDdev* dev = area_->getdev();
        QPainter painter(this);
        const QImage& picture = screenImage(*dev);
        // Grey only where the picture does not reach: painting under it would cost a whole fill.
        painter.setClipRegion(QRegion(rect()) - QRegion(picture.rect()));
        painter.fillRect(rect(), Qt::lightGray);
        painter.setClipping(false);
        painter.drawImage(0, 0, picture);
        // Drawn from the bottom up: band, cursor, trace, scales and note, each over those before
        // it.
        const ScreenMarks& marks = area_->marks_;
        // A negative start means no band. Both ends belong to it, so one from 10 to 10 is a pixel
        // wide.
        if (marks.bandFrom >= 0 && marks.bandTo >= marks.bandFrom) {
            const QRect band(int(marks.bandFrom), 0, int(marks.bandTo - marks.bandFrom + 1), height());
            painter.fillRect(band, QColor(60, 120, 220, 45));
            painter.setPen(QColor(60, 120, 220, 170));
            painter.drawRect(band.adjusted(0, 0, -1, -1));
        }
        if (marks.cursor >= 0)
            painter.fillRect(QRect(int(marks.cursor), 0, 1, height()), QColor(220, 30, 30));
        // One point makes no line.
        if (marks.trace.size() > 1) {
            QPolygon line;
            for (const auto& [x, y] : marks.trace)
                line << QPoint(x, y);
            painter.setPen(QColor(200, 40, 40));
            painter.drawPolyline(line);
        }
        if (!area_->ticks_.empty() && !WSCscalesHidden::active())
            paintScale(painter);
        if (!marks.note.empty() && !WSCnotesHidden::active()) {
            // A line of text on a pale box in the middle of the area.
            const QString note = toQString(marks.note);
            // The text wraps 8 pixels inside the edges and the box grows by 6 at each side, so a
            // text that fits leaves at least 2 pixels free there.
            const QRect box = painter.fontMetrics().boundingRect(rect().adjusted(8, 8, -8, -8), Qt::AlignCenter | Qt::TextWordWrap, note)
                                  .adjusted(-6, -4, 6, 4);
            painter.fillRect(box, QColor(255, 250, 220, 235));
            painter.setPen(QColor(120, 100, 40));
            painter.drawRect(box.adjusted(0, 0, -1, -1));
            painter.setPen(Qt::black);
            painter.drawText(box, Qt::AlignCenter | Qt::TextWordWrap, note);
        }
    }

private:
    // Each tick's text in a pale box just above the bottom edge, so that it reads over any picture.
    // The strip is drawn once per set of ticks: shaping the texts at every paint would cost more
    // than the picture itself while live.
    void paintScale(QPainter& painter)
    {
        if (tickStripFor_ != area_->ticks_ || tickStrip_.width() != width() || tickStripFont_ != painter.font()) {
            tickStripFor_ = area_->ticks_;
            tickStripFont_ = painter.font();
            tickStrip_ = tickStrip(painter.font(), false);
            rowStrip_ = tickStrip(painter.font(), true);
        }
        painter.drawImage(0, height() - tickStrip_.height(), tickStrip_);
        painter.drawImage(0, 0, rowStrip_);
    }

    // The time ticks as a strip along the bottom edge, or the row ticks as a column at the left
    // edge, the area's height.
    QImage tickStrip(QFont font, bool rows) const
    {
        // A font sized in pixels reports a point size of -1, so it is scaled by its pixels instead
        // and kept to at least 8: 12 becomes 10.
        if (font.pointSizeF() > 0)
            font.setPointSizeF(font.pointSizeF() * 0.85);
        else
            font.setPixelSize(std::max(8, font.pixelSize() * 85 / 100));
        const QFontMetrics metrics(font);
        // Four pixels more than the text, for the tick lines below it.
        const int high = rows ? height() : metrics.height() + 4;
        int wide = rows ? 0 : width();
        for (const ScaleTick& tick : area_->ticks_)
            if (rows && tick.y >= 0)
                wide = std::max(wide, metrics.boundingRect(toQString(tick.text)).width() + 8);
        // Without row ticks the width would be 0, a null image that cannot be painted on.
        QImage labels(std::max(wide, 1), high, QImage::Format_ARGB32_Premultiplied);
        labels.fill(Qt::transparent);
        QPainter painter(&labels);
        painter.setFont(font);
        for (const ScaleTick& tick : area_->ticks_) {
            // A y of 0 or more marks a row tick, a negative one a time tick; each strip draws its
            // own kind.
            if ((tick.y >= 0) != rows)
                continue;
            const QString text = toQString(tick.text);
            QRect box = metrics.boundingRect(text).adjusted(-2, 0, 2, 0);
            // Centred on its tick but kept inside the strip: in a height of 100, a box 14 high for
            // a tick at 2 would start at -5 and is moved to 0.
            if (rows)
                box.moveTo(4, std::clamp(tick.y - box.height() / 2, 0, high - box.height()));
            else
                box.moveTo(std::clamp(tick.x - box.width() / 2, 0, width() - box.width()), high - box.height() - 4);
            painter.fillRect(box, QColor(255, 255, 255, 200));
            painter.setPen(QColor(40, 40, 40));
            painter.drawText(box, Qt::AlignCenter, text);
            // The line stands at the tick's true place, even where the label had to be moved.
            if (rows)
                painter.drawLine(0, tick.y, 3, tick.y);
            else
                painter.drawLine(tick.x, high - 4, tick.x, high - 1);
        }
        return labels;
    }

    const QImage& screenImage(const WSDdev& dev)
    {
        WSGFtoScreenImage(dev, screen_);
        return screen_;
    }

    WSCvdrawingArea* area_;
    QImage screen_;
    QImage tickStrip_;
    std::vector<ScaleTick> tickStripFor_;
    QImage rowStrip_;
    QFont tickStripFont_;
};


WSCvdrawingArea::WSCvdrawingArea(WSCbase* parent, const char* instanceName) : WSCbase(parent, instanceName)
{
    defaultWidth_ = 100;
    defaultHeight_ = 100;
}

WSCvdrawingArea::~WSCvdrawingArea() = default;

void* WSCvdrawingArea::cast(const char* className) { return castAs<WSCvdrawingArea, WSCbase>(this, className); }

namespace {

// A screen reader is told that a drawing area is a picture (by default a plain widget reads as
// a filler).
QAccessibleInterface* drawingAreaAccessible(const QString&, QObject* object)
{
    if (object && object->isWidgetType() && object->property("wsDrawingArea").toBool())
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Graphic);
    return nullptr;
}

} // namespace

void WSCvdrawingArea::initialize()
{
    // The static makes this happen once, however many areas are made.
    static const bool factoryInstalled = (QAccessible::installFactory(drawingAreaAccessible), true);
    (void)factoryInstalled;
    adopt(new Surface(this, parentWidget(getParent())));
    widget_->setProperty("wsDrawingArea", true);
    widget_->setObjectName(getInstanceName());
    placeWidget();
    // A copy made outside the expose procedures asks for a repaint and marks the picture as new.
    // One made by them does neither, or every paint would ask for the next without end.
    windowDev_ = std::make_unique<WSDwindowDev>([this] {
        if (widget_ && !painting_) {
            pictureCopied_ = true;
            widget_->update();
        }
    });
}

void WSCvdrawingArea::setScaleTicks(const std::vector<ScaleTick>& ticks)
{
    // Equal ticks ask for no repaint, so setting them repeatedly costs only the comparison.
    if (ticks == ticks_)
        return;
    ticks_ = ticks;
    if (widget_)
        widget_->update();
}

void WSCvdrawingArea::setScreenMarks(const ScreenMarks& marks)
{
    if (marks == marks_)
        return;
    marks_ = marks;
    // pictureCopied_ is left alone, so this repaint runs the expose procedures too, unless a copy
    // is also waiting to be shown.
    if (widget_)
        widget_->update();
}

// Null until initialize() has made the device. Each call fits it to the current WSNwidth and
// WSNheight, so a new size takes effect at the next request.
WSDdev* WSCvdrawingArea::getdev()
{
    if (!windowDev_)
        return nullptr;
    windowDev_->fitTo(static_cast<unsigned short>(getProperty(WSNwidth)), static_cast<unsigned short>(getProperty(WSNheight)));
    return windowDev_.get();
}
