/*
 * Keeps the caption and the watermark ready to draw and rebuilds only what new settings have made
 * stale. Update comes first: it points caption_ and watermark_ at the kept parts, or at null when
 * a part is not drawn, and records in inputs_ what the result depends on. Draw then paints
 * straight from those pointers, while PlanarLayers compares inputs_ with the inputs its layers
 * were drawn for. The pointers lead into this object's own members, so they would be wrong in a
 * copy.
 */
#include "capture/kept_overlay.h"

#include <QPainter>

#include <algorithm>
#include <utility>

namespace qb::capture {

// One pixel is enough, as the image serves only to carry the resolution that the layout measures
// against.
KeptOverlay::KeptOverlay(int dotsPerMeterX, int dotsPerMeterY)
    : metrics_(1, 1, QImage::Format_RGB32) {
    metrics_.setDotsPerMeterX(dotsPerMeterX);
    metrics_.setDotsPerMeterY(dotsPerMeterY);
}

void KeptOverlay::Update(const settings::OverlaySettings& params, QSize frame) {
    UpdateCaption(params, frame);
    UpdateWatermark(params);
    // The counters stand in for the layout and the keyed picture, which makes the comparison
    // cheap. The place and colour of a part that is not drawn are zeroed, so moving a hidden
    // caption does not redraw the layers.
    inputs_ = {frame,
               layouts_,
               caption_ != nullptr,
               caption_ ? captionAt_ : QPoint(),
               caption_ ? captionColor_.rgb() : QRgb(0),
               keptWatermark_.Keyings(),
               watermark_ != nullptr,
               watermark_ ? watermarkPlace_ : std::array<std::int32_t, 4>{}};
}

void KeptOverlay::UpdateCaption(const settings::OverlaySettings& p, QSize frame) {
    // Each early return below thus means no caption, while layout_ is kept and can be used again
    // if the same caption comes back.
    caption_ = nullptr;
    if (p.captionText.isEmpty())
        return;
    // Without a usable font the frame is still saved, without a caption.
    const std::optional<QFont>& font = font_.For(p.captionFont);
    if (!font)
        return;
    imaging::CaptionLayout layout;
    layout.topLeft = QPointF(p.textX, p.textY);
    layout.vertical = p.verticalText != 0;
    LayoutInputs inputs{p.captionText, font_.Made(), layout.vertical, std::nullopt};
    if (p.useBox != 0) {
        // Both sides must be set for the box to count: 300 x 0 falls back to the whole frame. Only
        // in that case does a new frame size force a new layout.
        inputs.box = p.boxWidth != 0 && p.boxHeight != 0 ? QSize(p.boxWidth, p.boxHeight) : frame;
        layout.box = QSizeF(*inputs.box);
    }
    if (!layout_ || inputs != layoutInputs_) {
        layout_.emplace(p.captionText, *font, &metrics_, layout);
        layoutInputs_ = std::move(inputs);
        ++layouts_;
    } else {
        layout_->MoveTo(layout.topLeft);
    }
    caption_ = &*layout_;
    captionAt_ = QPoint(p.textX, p.textY);
    captionColor_ = text::OpaqueColor(p.captionColor);
}

void KeptOverlay::UpdateWatermark(const settings::OverlaySettings& p) {
    watermark_ = nullptr;
    // The length is counted in code points, not UTF-16 units, so a character outside the basic
    // plane counts as one instead of two.
    if (p.useWatermark != 1 || p.watermarkPath.toUcs4().size() > settings::kMaxWatermarkPathChars)
        return;
    std::optional<imaging::ColorKey> key;
    if (p.useTransparent != 0)
        key =
            imaging::ColorKey{p.lowRed, p.lowGreen, p.lowBlue, p.highRed, p.highGreen, p.highBlue};
    const QImage& picture = keptWatermark_.Keyed(p.watermarkPath, key);
    if (picture.isNull())
        return;
    // A single zero side is enough to fall back to the picture's own size: 200 x 0 does not
    // stretch it to a width of 200.
    const bool sized = p.watermarkWidth != 0 && p.watermarkHeight != 0;
    // Floating-point rectangle: x + width may not fit in an int.
    watermarkTarget_ =
        QRectF(p.watermarkX, p.watermarkY, sized ? p.watermarkWidth : picture.width(),
               sized ? p.watermarkHeight : picture.height());
    watermarkPlace_ = {p.watermarkX, p.watermarkY, p.watermarkWidth, p.watermarkHeight};
    watermark_ = &picture;
}

void KeptOverlay::DrawCaption(QPainter& painter) const {
    if (caption_)
        caption_->Draw(painter, captionColor_);
}

void KeptOverlay::DrawWatermark(QPainter& painter) const {
    if (watermark_)
        imaging::DrawPicture(painter, *watermark_, watermarkTarget_);
}

void KeptOverlay::Draw(QPainter& painter) const {
    DrawCaption(painter);
    DrawWatermark(painter);
}

QRect KeptOverlay::WatermarkBounds() const {
    if (!watermark_)
        return {};
    constexpr qreal kFar = 1.0e9;
    // A negative size is turned round first: x 100 with width -40 covers 60 to 100, and with the
    // margin starts at 59 and is 42 wide. Clipping to kFar comes before the rounding, as larger
    // values might not fit in an int.
    return watermarkTarget_.normalized()
        .intersected(QRectF(-kFar, -kFar, 2 * kFar, 2 * kFar))
        .toAlignedRect()
        .adjusted(-1, -1, 1, 1);
}

const std::vector<imaging::PlanarLayer>& KeptOverlay::PlanarLayers() {
    // layerInputs_ is empty until the first drawing and an empty optional equals no value, so the
    // first call draws.
    if (layerInputs_ == inputs_)
        return layers_;
    layers_.clear();
    const QSize frame = inputs_.frame;
    const int dotsPerMeter = metrics_.dotsPerMeterX();
    const QRect captionArea = caption_ ? caption_->Bounds() : QRect();
    const QRect watermarkArea = WatermarkBounds();
    // A shared rectangle is drawn as one layer so that the watermark covers the caption just as in
    // Draw. An absent part has an empty rectangle, which intersects nothing and is skipped below.
    if (captionArea.intersects(watermarkArea)) {
        layers_.push_back(imaging::DrawPlanarLayer(
            frame, captionArea | watermarkArea, [this](QPainter& painter) { Draw(painter); },
            dotsPerMeter));
    } else {
        if (!captionArea.isEmpty())
            layers_.push_back(imaging::DrawPlanarLayer(
                frame, captionArea, [this](QPainter& painter) { DrawCaption(painter); },
                dotsPerMeter));
        if (!watermarkArea.isEmpty())
            layers_.push_back(imaging::DrawPlanarLayer(
                frame, watermarkArea, [this](QPainter& painter) { DrawWatermark(painter); },
                dotsPerMeter));
    }
    inkedCells_.clear();
    for (const imaging::PlanarLayer& layer : layers_)
        inkedCells_.insert(inkedCells_.end(), layer.inkedCells.begin(), layer.inkedCells.end());
    // Two rectangles that do not overlap can still ink the same cell. Sorting by row, then column,
    // puts such duplicates side by side, which std::unique needs: (3, 1), (0, 2), (3, 1) becomes
    // (3, 1), (0, 2).
    std::sort(inkedCells_.begin(), inkedCells_.end(),
              [](QPoint a, QPoint b) { return std::pair(a.y(), a.x()) < std::pair(b.y(), b.x()); });
    inkedCells_.erase(std::unique(inkedCells_.begin(), inkedCells_.end()), inkedCells_.end());
    layerInputs_ = inputs_;
    ++layersDrawn_;
    return layers_;
}

const std::vector<QPoint>& KeptOverlay::InkedCells() {
    // Called for its effect: it brings inkedCells_ up to date along with the layers.
    PlanarLayers();
    return inkedCells_;
}

KeptOverlay::Made KeptOverlay::HowOftenMade() const {
    return {font_.Made(), layouts_, keptWatermark_.Reads(), keptWatermark_.Keyings(), layersDrawn_};
}

} // namespace qb::capture
