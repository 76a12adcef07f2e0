#pragma once
#include <cstdint>
#include <vector>

#include <QImage>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <QWindow>

#include "platform/media/display_scaler.h"
#include "platform/media/frame_source.h"
#include "platform/media/jpeg_decoder.h"
#include "platform/mediaview/window_occlusion.h"

class QPainter;

namespace qb::mediaview {

class LoginPrompt;

// The picture of a frame source: the newest frame fitted to the widget with
// its aspect kept, what the source says where the picture would be
// ("Connecting to ...", "Reconnecting in N s"), a line of the owner's along the
// bottom, and the login prompt when the camera asks for one. It tells the
// source whether anybody can see the picture, so an unseen one costs little.
// A frame is decoded when it is painted, so only the newest is, and only once;
// painting scales it straight into the window's backing store.
class FrameView : public QWidget {
    Q_OBJECT
public:
    explicit FrameView(QWidget* parent = nullptr);
    ~FrameView() override;

    // Shows this source from now on (none: nothing); the source must outlive
    // the view or be destroyed as a QObject (it is watched).
    void SetSource(media::FrameSource* source);
    media::FrameSource* Source() const { return source_; }

    // Smooth (bilinear) scaling of the picture to the widget, the default, or
    // nearest-pixel scaling.
    void SetSmoothScaling(bool smooth);

    // What the view shows over the picture; empty while it plays.
    QString StatusText() const { return statusText_; }
    // A line of the owner's, drawn over the bottom of the picture (never into
    // a frame); empty draws nothing.
    void SetFooterText(const QString& text);
    const QString& FooterText() const { return footerText_; }
    bool LoginPromptOpen() const { return !prompt_.isNull(); }
    // Pictures decoded for display: only frames that are painted, each once.
    std::uint64_t DisplayDecodes() const { return displayDecodes_; }
    // Whether the picture can be seen: the view is shown and its window is
    // exposed (not minimised) and, under X11, not covered whole by other windows.
    bool PictureSeen() const { return seen_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void OnFrameArrived();
    void OnLoginNeeded();
    void OpenPrompt();
    void ClosePrompt();
    void RefreshStatusText();
    QRect FooterBand() const;
    void PaintFooter(QPainter& painter) const;
    media::PixelSize DeviceArea() const;
    bool NewestFrameShown() const;
    bool TakeFrame(const media::Frame* frame);
    QRectF PictureArea() const;
    void PaintPicture(QPainter& painter, const media::YcbcrPlanes* planes);
    bool ScaleIntoDevice(QPainter& painter, const media::YcbcrPlanes& planes);
    void RefreshSeen();

    QPointer<media::FrameSource> source_;
    QString statusText_;
    QString footerText_;
    QPointer<LoginPrompt> prompt_;
    bool promptDeclined_ = false;

    // What the frame shown is kept as: our planes, the source's own (a video
    // camera's decoded picture, taken from its frame at each paint), pixels.
    enum class Picture { None, Planes, Decoded, Pixels };
    media::JpegDecoder decoder_;
    media::YcbcrPlanes planes_; // the newest frame as decoded, before colour conversion
    media::DisplayScaler scaler_;
    Picture picture_ = Picture::None;
    QImage fallback_; // pixels of a frame the planes cannot take (RGB components)
    QImage display_;  // the picture at its shown size, where it cannot be scaled in place
    bool displayCurrent_ = false;   // display_ holds the newest frame
    std::vector<std::uint8_t> row_; // one scaled row, for a repaint of part of a row
    QRect displayRect_;             // where the picture goes, in device pixels
    qreal displayRatio_ = 1;
    bool smoothScaling_ = true;
    std::uint64_t displayedGeneration_ = 0;
    std::uint64_t displayedSequence_ = 0;
    std::uint64_t displayDecodes_ = 0;

    QPointer<QWindow> watchedWindow_; // the top-level window whose exposure counts
    WindowOcclusion occlusion_;       // whether the X server has it covered whole
    bool seen_ = false;
};

} // namespace qb::mediaview
