// The overview strip on the screen: it paints what its owner shows it (the picture of the columns,
// the held half second as a band, where the file is heard, a time axis, a note) and turns the
// mouse into requests to its owner (take the half second here, show another span). It keeps no
// state of the overview's own.
#pragma once

#include "desktop/overview_span.h"
#include "draw/overview_draw.h"

#include <QImage>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class WSDmwindowDev;

class OverviewStrip : public QWidget {
public:
    // Its picture is at least 160 pixels high (the envelope 64, the spectrogram 96), above the
    // time axis.
    static constexpr int kAxisHeight = 18, kLeastPictureHeight = 160, kLeastHeight = kLeastPictureHeight + kAxisHeight;

    // What the owner shows.
    struct Shown {
        int rate = 0;                     // 0: nothing; the note is a placeholder sentence
        bool live = false;                // the live sound flows: the mouse asks for nothing
        int64_t frames = 0;               // the whole file
        StripSpan span;
        int64_t bandFirst = -1, bandCount = 0; // the held half second, in the file's frames; none while < 0
        std::optional<int64_t> heard;     // the frame being heard, while the file plays on
    };
    // What the mouse asks of the owner.
    struct Requests {
        std::function<void(int64_t first)> halfSecondAsked; // starting at that frame
        std::function<void(const StripSpan&)> spanAsked;
        std::function<void(double factor, double column)> zoomAsked;
        std::function<void()> widthChanged;
    };

    OverviewStrip(QWidget* parent, Requests requests);
    ~OverviewStrip() override;

    void setShown(const Shown& shown);
    const Shown& shown() const { return shown_; }
    // The columns' picture, one column a pixel (stretched to the width until it is made again).
    void setColumns(const OverviewColumns& columns);
    const std::string& note() const { return note_; }
    void setNote(const std::string& note);

    QSize sizeHint() const override;
    // Whether it was ever painted: the widths it is given before that are no user's resizing.
    bool painted() const { return painted_; }

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    enum class Grab { None, Click, Band, Axis };

    int pictureHeight() const;
    // Pixels of the widget a column of the picture takes: 1, except while a new width settles.
    double pixelsAColumn() const;
    void redraw();
    void paintBand(QPainter& painter);
    void paintHeard(QPainter& painter);
    void paintAxis(QPainter& painter);

    Requests requests_;
    Shown shown_;
    OverviewColumns columns_;
    std::unique_ptr<WSDmwindowDev> device_;
    QImage picture_;
    std::string note_;
    Grab grabbed_ = Grab::None;
    double pressColumn_ = 0;
    StripSpan pressSpan_;
    int64_t pressBandFirst_ = 0;
    int64_t dragBandFirst_ = -1; // while the band is dragged
    bool painted_ = false;
};
