#include "platform/mediaview/frame_view.h"

#include <algorithm>

#include <QMouseEvent>
#include <QPainter>

#include "platform/media/planar_frame.h"
#include "platform/mediaview/login_prompt.h"

namespace qb::mediaview {

using media::PixelSize;

namespace {

// The picture fitted into the area with its aspect kept, centred, in whole pixels.
QRect FittedRect(PixelSize image, PixelSize area) {
    if (image.width <= 0 || image.height <= 0 || area.width <= 0 || area.height <= 0)
        return {};
    const qint64 iw = image.width;
    const qint64 ih = image.height;
    qint64 w = area.width;
    qint64 h = area.height;
    if (w * ih <= h * iw)
        h = (ih * w + iw / 2) / iw;
    else
        w = (iw * h + ih / 2) / ih;
    w = std::max<qint64>(w, 1);
    h = std::max<qint64>(h, 1);
    return QRect(static_cast<int>((area.width - w) / 2), static_cast<int>((area.height - h) / 2),
                 static_cast<int>(w), static_cast<int>(h));
}

} // namespace

FrameView::FrameView(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("FrameView"));
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::TabFocus);
    connect(&occlusion_, &WindowOcclusion::changed, this, &FrameView::RefreshSeen);
}

FrameView::~FrameView() {
    if (source_)
        source_->SetPictureSeen(false);
    if (prompt_) {
        prompt_->disconnect(this);
        delete prompt_.data();
    }
}

void FrameView::SetSource(media::FrameSource* source) {
    if (source_ == source)
        return;
    if (source_) {
        source_->disconnect(this);
        source_->SetPictureSeen(false);
    }
    ClosePrompt();
    promptDeclined_ = false;
    source_ = source;
    displayedSequence_ = 0;
    if (source_) {
        connect(source_, &media::FrameSource::frameArrived, this, &FrameView::OnFrameArrived);
        connect(source_, &media::FrameSource::statusChanged, this, &FrameView::RefreshStatusText);
        connect(source_, &media::FrameSource::loginNeeded, this, &FrameView::OnLoginNeeded);
        connect(source_, &media::FrameSource::loginFound, this, &FrameView::ClosePrompt);
        source_->SetPictureSeen(seen_);
    }
    RefreshStatusText();
    update();
}

void FrameView::SetSmoothScaling(bool smooth) {
    smoothScaling_ = smooth;
    displayedSequence_ = 0; // draw the picture again with the other filter
    update();
}

void FrameView::OnFrameArrived() {
    if (seen_)
        update();
}

void FrameView::RefreshSeen() {
    QWindow* handle = window()->windowHandle();
    if (handle != watchedWindow_) {
        if (watchedWindow_)
            watchedWindow_->removeEventFilter(this);
        watchedWindow_ = handle;
        if (handle)
            handle->installEventFilter(this);
        occlusion_.Watch(handle);
    }
    const bool seen =
        isVisible() && handle != nullptr && handle->isExposed() && !occlusion_.Covered();
    const bool changed = seen != seen_;
    seen_ = seen;
    if (source_)
        source_->SetPictureSeen(seen);
    if (changed && seen)
        update(); // the newest frame, at once
}

bool FrameView::eventFilter(QObject* watched, QEvent* event) {
    // The platform has already recorded the new state when the event comes.
    if (watched == watchedWindow_ && event->type() == QEvent::Expose) {
        // Part of the window has just been drawn on screen, so it is not covered
        // whole, whatever visibility events were missed (Qt sets the window's
        // event selection anew when its flags change).
        if (watchedWindow_->isExposed())
            occlusion_.Watch(watchedWindow_);
        RefreshSeen();
    }
    return QWidget::eventFilter(watched, event);
}

void FrameView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    RefreshSeen();
}

void FrameView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    RefreshSeen();
}

void FrameView::OnLoginNeeded() {
    if (!promptDeclined_)
        OpenPrompt();
    RefreshStatusText();
}

void FrameView::OpenPrompt() {
    if (prompt_ || !source_)
        return; // one prompt per view, however often the camera refuses
    auto* prompt = new LoginPrompt(source_->Address().hostPort, this);
    prompt->SetUser(source_->SuggestedUser());
    prompt_ = prompt;
    connect(prompt, &QDialog::finished, this, [this, prompt](int result) {
        if (result == QDialog::Accepted) {
            media::Login login{prompt->User(), prompt->Password()};
            prompt->SetPassword({});
            promptDeclined_ = false;
            if (source_)
                source_->SubmitLogin(login);
        } else {
            promptDeclined_ = true;
        }
        prompt_.clear();
        prompt->deleteLater();
        RefreshStatusText();
    });
    prompt->show();
}

void FrameView::ClosePrompt() {
    if (!prompt_)
        return;
    LoginPrompt* prompt = prompt_.data();
    prompt_.clear();
    prompt->disconnect(this);
    prompt->hide();
    prompt->deleteLater();
}

void FrameView::mousePressEvent(QMouseEvent* event) {
    // After Cancel the user logs in by clicking the picture area.
    if (source_ && source_->LoginNeeded() && promptDeclined_) {
        promptDeclined_ = false;
        OpenPrompt();
        RefreshStatusText();
    }
    QWidget::mousePressEvent(event);
}

void FrameView::RefreshStatusText() {
    const QString text = source_ ? media::NoticeText(*source_, promptDeclined_) : QString();
    if (text != statusText_) {
        statusText_ = text;
        update();
    }
}

void FrameView::resizeEvent(QResizeEvent* event) {
    displayedSequence_ = 0; // decode again at the scale of the new size
    QWidget::resizeEvent(event);
}

void FrameView::DecodeForDisplay() {
    const auto frame = source_ ? source_->NewestFrame() : nullptr;
    if (!frame ||
        (frame->sequence == displayedSequence_ && source_->Generation() == displayedGeneration_))
        return;
    displayedSequence_ = frame->sequence;
    displayedGeneration_ = source_->Generation();
    const qreal ratio = devicePixelRatioF();
    const PixelSize area{static_cast<int>(width() * ratio), static_cast<int>(height() * ratio)};
    const QRect fitted = FittedRect(frame->size, area);
    if (fitted.isEmpty())
        return;
    // The picture is scaled once per frame into an image of the size it is
    // shown at, reused from frame to frame; painting only copies it.
    if (display_.size() != fitted.size() || display_.devicePixelRatio() != ratio) {
        display_ = QImage(fitted.size(), QImage::Format_RGB32);
        if (display_.isNull())
            return;
        display_.setDevicePixelRatio(ratio);
        display_.fill(Qt::black);
    }
    displayRect_ = fitted;
    const PixelSize shown{fitted.width(), fitted.height()};
    const auto filter = smoothScaling_ ? media::DisplayScaler::Filter::Bilinear
                                       : media::DisplayScaler::Filter::Nearest;
    if (frame->decoded) {
        // A video camera's picture is decoded already: it is only scaled.
        scaler_.scale(frame->decoded->planes, shown, filter, display_.bits(),
                      static_cast<int>(display_.bytesPerLine()));
        ++displayDecodes_;
        return;
    }
    const PixelSize scaled = media::ChooseDisplayScale(frame->size, area);
    // A frame that fails half way shows for one frame, as in any video player.
    if (decoder_.decodeYcbcr(frame->jpeg.data(), frame->jpeg.size(), scaled, planes_)) {
        scaler_.scale(planes_, shown, filter, display_.bits(),
                      static_cast<int>(display_.bytesPerLine()));
        ++displayDecodes_;
        return;
    }
    // JPEGs of RGB components, which cameras hardly send: pixels, scaled by the
    // painter.
    if (fallback_.width() != scaled.width || fallback_.height() != scaled.height)
        fallback_ = QImage(scaled.width, scaled.height, QImage::Format_RGB32);
    if (fallback_.isNull() ||
        !decoder_.decodeBgrx(frame->jpeg.data(), frame->jpeg.size(), scaled, fallback_.bits(),
                             static_cast<int>(fallback_.bytesPerLine()),
                             media::JpegDecoder::Quality::Fast))
        return;
    QPainter painter(&display_);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, smoothScaling_);
    painter.drawImage(QRectF(QPointF(), display_.deviceIndependentSize()), fallback_);
    ++displayDecodes_;
}

void FrameView::paintEvent(QPaintEvent* /*event*/) {
    // Decoding here means a hidden or minimised control, which is not
    // painted, decodes nothing.
    DecodeForDisplay();
    QPainter painter(this);
    if (display_.isNull()) {
        painter.fillRect(rect(), Qt::black);
    } else {
        const qreal ratio = display_.devicePixelRatio();
        const QRectF target(QPointF(displayRect_.topLeft()) / ratio,
                            display_.deviceIndependentSize());
        // Only the bars beside the picture need filling.
        QRegion bars(rect());
        bars -= target.toAlignedRect().adjusted(1, 1, -1, -1);
        for (const QRect& bar : bars)
            painter.fillRect(bar, Qt::black);
        // Pixel for pixel: a plain copy.
        painter.drawImage(target.topLeft(), display_);
    }
    if (!statusText_.isEmpty()) {
        const QRect area = rect().adjusted(8, 8, -8, -8);
        const int flags = Qt::AlignCenter | Qt::TextWordWrap;
        QRect box = painter.fontMetrics().boundingRect(area, flags, statusText_);
        box.adjust(-8, -6, 8, 6);
        painter.fillRect(box, QColor(0, 0, 0, 180));
        painter.setPen(Qt::white);
        painter.drawText(area, flags, statusText_);
    }
    PaintFooter(painter);
}

void FrameView::SetFooterText(const QString& text) {
    if (text == footerText_)
        return;
    footerText_ = text;
    update();
}

void FrameView::PaintFooter(QPainter& painter) const {
    if (footerText_.isEmpty())
        return;
    // One line on a dark band along the bottom, cut with an ellipsis when the
    // view is too narrow.
    const QFontMetrics metrics = painter.fontMetrics();
    const int margin = 6;
    const QRect band(0, height() - metrics.height() - 2 * margin, width(),
                     metrics.height() + 2 * margin);
    painter.fillRect(band, QColor(0, 0, 0, 180));
    painter.setPen(Qt::white);
    painter.drawText(band.adjusted(margin, 0, -margin, 0), Qt::AlignVCenter | Qt::AlignLeft,
                     metrics.elidedText(footerText_, Qt::ElideRight, band.width() - 2 * margin));
}

} // namespace qb::mediaview
