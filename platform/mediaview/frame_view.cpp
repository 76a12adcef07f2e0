#include "platform/mediaview/frame_view.h"

#include <algorithm>
#include <cstring>

#include <QMouseEvent>
#include <QPaintEngine>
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

// The formats whose pixels are the scaler's B, G, R, X bytes.
bool TakesBgrx(QImage::Format format) {
    return format == QImage::Format_RGB32 || format == QImage::Format_ARGB32 ||
           format == QImage::Format_ARGB32_Premultiplied;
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
    if (smooth == smoothScaling_)
        return;
    smoothScaling_ = smooth;
    displayCurrent_ = false; // scale the picture again with the other filter
    update();
}

bool FrameView::NewestFrameShown() const {
    const auto frame = source_ ? source_->NewestFrame() : nullptr;
    return !frame ||
           (frame->sequence == displayedSequence_ && source_->Generation() == displayedGeneration_);
}

PixelSize FrameView::DeviceArea() const {
    const qreal ratio = devicePixelRatioF();
    return {static_cast<int>(width() * ratio), static_cast<int>(height() * ratio)};
}

void FrameView::OnFrameArrived() {
    // A paint since the frame came may have shown it already.
    if (!seen_ || NewestFrameShown())
        return;
    // A frame that goes where the one before it went repaints only the
    // picture: the bars beside it stay as they are.
    const auto frame = source_->NewestFrame();
    if (picture_ != Picture::None && devicePixelRatioF() == displayRatio_ &&
        FittedRect(frame->size, DeviceArea()) == displayRect_)
        update(PictureArea().toAlignedRect());
    else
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

bool FrameView::TakeFrame(const media::Frame* frame) {
    if (frame == nullptr ||
        (frame->sequence == displayedSequence_ && source_->Generation() == displayedGeneration_))
        return false;
    displayedSequence_ = frame->sequence;
    displayedGeneration_ = source_->Generation();
    const PixelSize area = DeviceArea();
    const QRect fitted = FittedRect(frame->size, area);
    if (fitted.isEmpty())
        return false;
    displayRect_ = fitted;
    displayRatio_ = devicePixelRatioF();
    displayCurrent_ = false;
    if (frame->decoded) {
        // A video camera's picture is decoded already: painting scales it
        // from the source's own planes.
        picture_ = Picture::Decoded;
        ++displayDecodes_;
        return true;
    }
    const PixelSize scaled = media::ChooseDisplayScale(frame->size, area);
    // A frame that fails half way shows for one frame, as in any video player.
    if (decoder_.DecodeYcbcr(frame->jpeg.data(), frame->jpeg.size(), scaled, planes_)) {
        picture_ = Picture::Planes;
        ++displayDecodes_;
        return true;
    }
    // JPEGs of RGB components, which cameras hardly send: pixels, scaled by the
    // painter into the picture at its shown size.
    if (fallback_.width() != scaled.width || fallback_.height() != scaled.height)
        fallback_ = QImage(scaled.width, scaled.height, QImage::Format_RGB32);
    if (fallback_.isNull() ||
        !decoder_.DecodeBgrx(frame->jpeg.data(), frame->jpeg.size(), scaled, fallback_.bits(),
                             static_cast<int>(fallback_.bytesPerLine()),
                             media::JpegDecoder::Quality::Fast))
        return false;
    picture_ = Picture::Pixels;
    ++displayDecodes_;
    return true;
}

bool FrameView::ScaleIntoDevice(QPainter& painter, const media::YcbcrPlanes& planes) {
    // Where the painter paints on pixels of our format (the raster engine on
    // the window's backing store, or on a pixmap when grabbed), the picture is
    // scaled straight into them, within what this paint may touch: no picture
    // of our own, and no copy of it.
    QPaintEngine* engine = painter.paintEngine();
    // A painter handed in by whoever renders the view may clip or blend.
    if (engine == nullptr || engine->type() != QPaintEngine::Raster || painter.hasClipping() ||
        painter.opacity() < 1)
        return false;
    QPaintDevice* device = engine->paintDevice();
    if (device == nullptr || device->devType() != QInternal::Image)
        return false;
    auto* image = static_cast<QImage*>(device);
    if (!TakesBgrx(image->format()) || !image->isDetached())
        return false;
    const QTransform& transform = painter.deviceTransform();
    const QPoint origin(qRound(transform.dx()), qRound(transform.dy()));
    if (transform.type() > QTransform::TxScale || transform.m11() != transform.m22() ||
        !qFuzzyCompare(transform.m11(), displayRatio_) || origin.x() != transform.dx() ||
        origin.y() != transform.dy())
        return false;
    const QRect picture = displayRect_.translated(origin);
    // What this paint may touch (nothing set: anything), in device pixels.
    QRegion clip = engine->systemClip();
    if (clip.isEmpty())
        clip = image->rect();
    const PixelSize shown{picture.width(), picture.height()};
    const auto filter = smoothScaling_ ? media::DisplayScaler::Filter::Bilinear
                                       : media::DisplayScaler::Filter::Nearest;
    const auto bytesPerLine = static_cast<int>(image->bytesPerLine());
    std::uint8_t* bits = image->bits();
    for (const QRect& allowed : clip) {
        const QRect r = allowed & picture & image->rect();
        if (r.isEmpty())
            continue;
        std::uint8_t* at =
            bits + static_cast<std::ptrdiff_t>(r.top()) * bytesPerLine + 4 * r.left();
        const int firstRow = r.top() - picture.top();
        if (r.left() == picture.left() && r.width() == picture.width()) {
            scaler_.ScaleRows(planes, shown, filter, firstRow, r.height(), at, bytesPerLine);
            continue;
        }
        // Part of each row: scaled whole, the part copied.
        row_.resize(static_cast<std::size_t>(picture.width()) * 4);
        const auto skip = static_cast<std::size_t>(r.left() - picture.left()) * 4;
        for (int y = 0; y < r.height(); ++y) {
            scaler_.ScaleRows(planes, shown, filter, firstRow + y, 1, row_.data(), 0);
            std::memcpy(at + static_cast<std::ptrdiff_t>(y) * bytesPerLine, row_.data() + skip,
                        static_cast<std::size_t>(r.width()) * 4);
        }
    }
    return true;
}

QRectF FrameView::PictureArea() const {
    return QRectF(QPointF(displayRect_.topLeft()) / displayRatio_,
                  QSizeF(displayRect_.size()) / displayRatio_);
}

void FrameView::PaintPicture(QPainter& painter, const media::YcbcrPlanes* planes) {
    const QRectF target = PictureArea();
    // Only the bars beside the picture need filling, before it: they may
    // reach a pixel into it.
    const QRect inner = target.toAlignedRect().adjusted(1, 1, -1, -1);
    const QRect bars[] = {
        QRect(0, 0, width(), inner.top()),
        QRect(0, inner.bottom() + 1, width(), height() - inner.bottom() - 1),
        QRect(0, inner.top(), inner.left(), inner.height()),
        QRect(inner.right() + 1, inner.top(), width() - inner.right() - 1, inner.height())};
    for (const QRect& bar : bars)
        if (!bar.isEmpty())
            painter.fillRect(bar, Qt::black);
    if (planes != nullptr && ScaleIntoDevice(painter, *planes))
        return;
    // Elsewhere the picture is made at its shown size once per frame, and
    // painting copies it pixel for pixel.
    if (!displayCurrent_) {
        if (display_.size() != displayRect_.size() ||
            display_.devicePixelRatio() != displayRatio_) {
            display_ = QImage(displayRect_.size(), QImage::Format_RGB32);
            if (display_.isNull())
                return;
            display_.setDevicePixelRatio(displayRatio_);
        }
        if (planes != nullptr) {
            scaler_.Scale(*planes, {displayRect_.width(), displayRect_.height()},
                          smoothScaling_ ? media::DisplayScaler::Filter::Bilinear
                                         : media::DisplayScaler::Filter::Nearest,
                          display_.bits(), static_cast<int>(display_.bytesPerLine()));
        } else {
            QPainter scaling(&display_);
            scaling.setRenderHint(QPainter::SmoothPixmapTransform, smoothScaling_);
            scaling.drawImage(QRectF(QPointF(), display_.deviceIndependentSize()), fallback_);
        }
        displayCurrent_ = true;
    }
    painter.drawImage(target.topLeft(), display_);
}

void FrameView::paintEvent(QPaintEvent* event) {
    // Decoding here means a hidden or minimised control, which is not
    // painted, decodes nothing, and of frames that came between two paints
    // only the newest is decoded. The frame is held while it is painted.
    const auto frame = source_ ? source_->NewestFrame() : nullptr;
    if (TakeFrame(frame.get())) {
        // A new frame first shown by a repaint of part of the view (its news
        // will find it shown): the rest of the picture follows.
        const QRect picture = PictureArea().toAlignedRect();
        if (event->region().rectCount() != 1 || !event->rect().contains(picture))
            update(picture);
    }
    const media::YcbcrPlanes* planes = nullptr;
    if (picture_ == Picture::Planes)
        planes = &planes_;
    else if (picture_ == Picture::Decoded && frame && frame->decoded &&
             frame->sequence == displayedSequence_)
        planes = &frame->decoded->planes;
    QPainter painter(this);
    if (picture_ == Picture::None || displayRect_.isEmpty() ||
        (picture_ == Picture::Decoded && planes == nullptr))
        painter.fillRect(rect(), Qt::black);
    else
        PaintPicture(painter, planes);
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
    update(FooterBand()); // the picture above it stays as it is
}

// One line on a dark band along the bottom.
QRect FrameView::FooterBand() const {
    const int margin = 6;
    const int height = fontMetrics().height() + 2 * margin;
    return QRect(0, this->height() - height, width(), height);
}

void FrameView::PaintFooter(QPainter& painter) const {
    if (footerText_.isEmpty())
        return;
    // Cut with an ellipsis when the view is too narrow.
    const QFontMetrics metrics = painter.fontMetrics();
    const int margin = 6;
    const QRect band = FooterBand();
    painter.fillRect(band, QColor(0, 0, 0, 180));
    painter.setPen(Qt::white);
    painter.drawText(band.adjusted(margin, 0, -margin, 0), Qt::AlignVCenter | Qt::AlignLeft,
                     metrics.elidedText(footerText_, Qt::ElideRight, band.width() - 2 * margin));
}

} // namespace qb::mediaview
