#pragma once
#include <QColor>
#include <QImage>
#include <QRectF>
#include <QSize>
#include <QString>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/imaging/caption.h"
#include "platform/imaging/caption_font.h"
#include "platform/imaging/planar_canvas.h"
#include "platform/imaging/watermark.h"
#include "settings/overlay_settings.h"

class QPainter;

namespace qb::capture {

// The caption and the watermark that a camera's frames are composed with, made
// from its overlay settings and kept from one frame to the next. Each part is
// made again only when one of its own inputs changes: the font when the font
// settings do; the caption's layout when its text (with the time already in
// it), its font, its direction or its box do (moving it keeps the layout); the
// keyed watermark when its file changes on disk or the colour key does; and
// the layers drawn for a 4:2:0 frame when what they show does (one of the
// parts above, where the caption or the watermark stands, the caption's
// colour, the frame's size).
class KeptOverlay {
public:
    // Laid out for a frame of this resolution; 96 dpi unless told.
    explicit KeptOverlay(int dotsPerMeterX = imaging::kFrameDotsPerMeter,
                         int dotsPerMeterY = imaging::kFrameDotsPerMeter);
    KeptOverlay(const KeptOverlay&) = delete;
    KeptOverlay& operator=(const KeptOverlay&) = delete;

    // Makes what is kept fit `params` on a frame of `frame` size.
    void Update(const settings::OverlaySettings& params, QSize frame);

    // Nothing to draw: no caption (or no font for it) and no watermark picture.
    bool Empty() const { return !caption_ && watermark_ == nullptr; }
    // Draws the caption, then the watermark over it, onto a frame of the size
    // and resolution updated for.
    void Draw(QPainter& painter) const;
    // The same drawing as layers to blend over the planes of a 4:2:0 frame:
    // the caption's and the watermark's rectangles, or one rectangle for both
    // where they overlap. Drawn again only when Update changed something.
    const std::vector<imaging::PlanarLayer>& PlanarLayers();
    // The cells of the frame the layers ink, row by row, each once.
    const std::vector<QPoint>& InkedCells();

    // How often each part was made so far.
    struct Made {
        int fonts = 0;
        int layouts = 0;
        int watermarkReads = 0;
        int watermarkKeyings = 0;
        int layers = 0;
        bool operator==(const Made&) const = default;
    };
    Made HowOftenMade() const;

private:
    // What the caption's lines depend on (not where they stand).
    struct LayoutInputs {
        QString text;
        int fontMade = 0;
        bool vertical = false;
        std::optional<QSize> box;
        bool operator==(const LayoutInputs&) const = default;
    };
    // What the planar layers show.
    struct LayerInputs {
        QSize frame;
        int layouts = 0; // which layout
        bool caption = false;
        QPoint captionAt;
        QRgb captionColor = 0;
        int watermarkKeyings = 0; // which keyed picture
        bool watermark = false;
        std::array<std::int32_t, 4> watermarkPlace{}; // x, y, width, height as set
        bool operator==(const LayerInputs&) const = default;
    };

    void UpdateCaption(const settings::OverlaySettings& params, QSize frame);
    void UpdateWatermark(const settings::OverlaySettings& params);
    void DrawCaption(QPainter& painter) const;
    void DrawWatermark(QPainter& painter) const;
    // The pixels the watermark may draw on, with one more all round for smoothing.
    QRect WatermarkBounds() const;

    QImage metrics_; // the resolution the caption is laid out for
    imaging::KeptCaptionFont font_;
    std::optional<LayoutInputs> layoutInputs_;
    std::optional<imaging::LaidOutCaption> layout_;
    int layouts_ = 0;
    const imaging::LaidOutCaption* caption_ = nullptr; // the layout, when drawn
    QColor captionColor_;
    QPoint captionAt_;
    imaging::KeptWatermark keptWatermark_;
    const QImage* watermark_ = nullptr; // the keyed picture, when drawn
    QRectF watermarkTarget_;
    std::array<std::int32_t, 4> watermarkPlace_{};
    LayerInputs inputs_;
    std::optional<LayerInputs> layerInputs_; // what the layers were drawn for
    std::vector<imaging::PlanarLayer> layers_;
    std::vector<QPoint> inkedCells_;
    int layersDrawn_ = 0;
};

} // namespace qb::capture
