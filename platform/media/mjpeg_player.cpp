/*
 * Plays a camera stream in a widget, split between a stream thread and the user-interface thread.
 * The worker's frame and status callbacks only post queued notices; the user-interface thread then
 * fetches the newest frame or status from the worker itself. Painting pulls the newest frame and
 * decodes it only if it is not the one already shown. A refused login travels from the status
 * through handleUnauthorized to the cache or the prompt, and currentLogin picks up the result on
 * the next attempt. SetStreamUrl must come before StartStream, which uses the address parsed
 * there.
 */
#include "platform/media/mjpeg_player.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <limits>

#include <QMouseEvent>
#include <QPainter>

#include "platform/media/dib_header.h"
#include "platform/media/login_prompt.h"
#include "platform/media/media_log.h"

namespace qb::media {

namespace {

constexpr int kUnauthorized = 401;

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
    // A very flat or narrow picture can round to nothing: 10000x1 in 100x100 gives height
    // (100+5000)/10000 = 0, which is raised to 1.
    w = std::max<qint64>(w, 1);
    h = std::max<qint64>(h, 1);
    return QRect(static_cast<int>((area.width - w) / 2), static_cast<int>((area.height - h) / 2),
                 static_cast<int>(w), static_cast<int>(h));
}

} // namespace

// ownLogins_ is declared before logins_, so the private cache already exists when logins_ takes
// its pointer.
MjpegPlayer::MjpegPlayer(QWidget* parent, LoginCache* logins, const QByteArray& state)
    : QWidget(parent), ownLogins_(logins == nullptr ? std::make_unique<LoginCache>() : nullptr),
      logins_(logins == nullptr ? ownLogins_.get() : logins), state_(ParseControlState(state)) {
    setObjectName(QStringLiteral("MjpegPlayer"));
    // Promises Qt that paintEvent covers every pixel, so Qt does not clear the background first.
    // This is why the bars around the picture have to be painted there.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::TabFocus);
    connect(logins_, &LoginCache::loginStored, this, &MjpegPlayer::onLoginStored);
    connect(&occlusion_, &WindowOcclusion::changed, this, &MjpegPlayer::refreshSeen);
}

// The worker goes first because its callbacks use this object. The prompt is a child that the
// QWidget base would delete only after the members here are gone, so it is disconnected and
// deleted while they still exist.
MjpegPlayer::~MjpegPlayer() {
    stopStream();
    if (prompt_) {
        prompt_->disconnect(this);
        delete prompt_.data();
    }
}

void MjpegPlayer::LoadState(const QByteArray& state) {
    state_ = ParseControlState(state);
}

void MjpegPlayer::SetStreamUrl(const QString& url) {
    // The stream thread reads address_ through currentLogin, partly outside loginMutex_, so the
    // worker is dropped before address_ is replaced. Everything learnt about logins for the old
    // URL is then forgotten.
    stopStream();
    closePrompt();
    url_ = url;
    address_ = ParseStreamAddress(url);
    setPendingLogin(std::nullopt);
    {
        std::lock_guard lock(loginMutex_);
        addressLoginFailed_ = false;
    }
    promptDeclined_ = false;
    status_ = {};
    statusText_.clear();
    update();
}

void MjpegPlayer::StartStream() {
    stopStream();
    // Frames are told apart by sequence and generation together, so a new worker's frame is drawn
    // even if its sequence number equals that of the last frame shown.
    ++generation_;
    status_ = {};
    handledAuthAttempt_ = 0;
    StreamConfig config;
    config.url = address_.fetchUrl.toStdString();
    config.timeoutMs = state_.networkTimeoutMs();
    StreamWorker::Callbacks callbacks;
    callbacks.login = [this] { return currentLogin(); };
    // Both notices are coalesced: at most one of each waits in the event queue.
    callbacks.frameArrived = [this] {
        // exchange returns the previous value, so only the first frame since the last delivered
        // notice posts one. With this object as the context, Qt drops notices still queued when
        // the control is destroyed.
        if (tickWanted() && !tickPending_.exchange(true))
            QMetaObject::invokeMethod(
                this, [this] { onFrameArrived(); }, Qt::QueuedConnection);
    };
    callbacks.statusChanged = [this] {
        if (!statusPending_.exchange(true))
            QMetaObject::invokeMethod(
                this, [this] { onStatusChanged(); }, Qt::QueuedConnection);
    };
    worker_ = std::make_unique<StreamWorker>(std::move(config), std::move(callbacks));
    refreshStatusText();
}

void MjpegPlayer::stopStream() {
    worker_.reset();
}

// Fills data with the header followed by the pixels, decoded at full size and at the decoder's
// default Exact quality. At 1920x1080 that is 40 + 1920*1080*4 = 8294440 bytes.
bool MjpegPlayer::GrabFrame(std::int32_t one, QByteArray& data, std::int32_t& count) {
    Q_UNUSED(one);
    data.clear();
    count = 0;
    const auto frame = worker_ ? worker_->newestFrame() : nullptr;
    if (!frame)
        return false;
    const qint64 width = frame->size.width;
    const qint64 height = frame->size.height;
    const qint64 total = static_cast<qint64>(kDibHeaderSize) + width * height * 4;
    // The count is reported in 32 bits. A 32768x16384 frame needs 2147483648 bytes of pixels
    // alone, one more than fits already, so it is turned down before anything is allocated.
    if (total > std::numeric_limits<std::int32_t>::max())
        return false;
    data.resize(static_cast<qsizetype>(total));
    const auto header = MakeDibHeader(frame->size.width, frame->size.height);
    std::memcpy(data.data(), header.data(), header.size());
    if (!decoder_.decodeBgrx(frame->jpeg.data(), frame->jpeg.size(), frame->size,
                             reinterpret_cast<std::uint8_t*>(data.data()) + kDibHeaderSize,
                             frame->size.width * 4)) {
        // The buffer already holds a header and perhaps some rows, so it is emptied to keep the
        // promise of no data on failure.
        data.clear();
        return false;
    }
    count = static_cast<std::int32_t>(total);
    return true;
}

void MjpegPlayer::SubmitLogin(const QString& user, const QString& password) {
    // Accepting the prompt emits finished, and the handler set up in openPrompt stores the login
    // and retries. Without a prompt the same steps are done here directly.
    if (prompt_) {
        prompt_->setUser(user);
        prompt_->setPassword(password);
        prompt_->accept();
        return;
    }
    setPendingLogin(Login{user, password});
    promptDeclined_ = false;
    if (worker_)
        worker_->retryNow();
}

void MjpegPlayer::SetSmoothScaling(bool smooth) {
    smoothScaling_ = smooth;
    displayedSequence_ = 0; // draw the picture again with the other filter
    update();
}

void MjpegPlayer::CancelLogin() {
    if (prompt_)
        prompt_->reject();
}

std::uint64_t MjpegPlayer::FramesReceived() const {
    return worker_ ? worker_->framesReceived() : 0;
}

QByteArray MjpegPlayer::NewestJpeg() const {
    const auto frame = worker_ ? worker_->newestFrame() : nullptr;
    if (!frame)
        return {};
    // Copies the bytes, so the result stays valid after the worker has moved on to newer frames.
    return QByteArray(reinterpret_cast<const char*>(frame->jpeg.data()),
                      static_cast<qsizetype>(frame->jpeg.size()));
}

std::shared_ptr<const Frame> MjpegPlayer::NewestFrame() const {
    return worker_ ? worker_->newestFrame() : nullptr;
}

// Called on the stream thread through the login callback. The source returned with the login comes
// back in the status, where it decides what a refusal invalidates.
AttemptLogin MjpegPlayer::currentLogin() const {
    // A login typed into the prompt comes first, then one written into the
    // address, then one that worked for another control of the same camera.
    {
        std::lock_guard lock(loginMutex_);
        if (pendingLogin_)
            return {*pendingLogin_, LoginSource::Prompt};
        if (address_.hasLogin && !addressLoginFailed_)
            return {Login{address_.user, address_.password}, LoginSource::Address};
    }
    // loginMutex_ is already released here, so it is not held while the cache takes its own mutex.
    if (auto cached = logins_->find(address_.hostPort))
        return {*cached, LoginSource::Cache};
    return {};
}

void MjpegPlayer::setPendingLogin(std::optional<Login> login) {
    std::lock_guard lock(loginMutex_);
    pendingLogin_ = std::move(login);
}

bool MjpegPlayer::tickWanted() {
    if (seen_.load(std::memory_order_relaxed))
        return true;
    // Nobody sees the picture: only the capture schedule, counted in seconds,
    // needs the ticks, so the user-interface thread is not woken for every frame.
    const std::int64_t now = std::chrono::duration_cast<std::chrono::milliseconds>(
                                 std::chrono::steady_clock::now().time_since_epoch())
                                 .count();
    // With a tick at 1000 ms, a frame at 1100 is skipped and one at 1250 passes. Relaxed order is
    // enough, since neither atomic publishes other data.
    if (now - lastUnseenTickMs_.load(std::memory_order_relaxed) < kUnseenTickMs)
        return false;
    lastUnseenTickMs_.store(now, std::memory_order_relaxed);
    return true;
}

void MjpegPlayer::onFrameArrived() {
    // Cleared before the work, so a frame that arrives while the StreamTick slots run can post the
    // next notice.
    tickPending_ = false;
    if (seen_)
        update();
    Q_EMIT StreamTick();
}

// Recomputes seen_ from the widget, its window and the occlusion watcher. The native window may
// not exist yet, or may be a different one after the widget moves to another top-level window, so
// the event filter and the watcher follow the handle.
void MjpegPlayer::refreshSeen() {
    QWindow* handle = window()->windowHandle();
    if (handle != watchedWindow_) {
        if (watchedWindow_)
            watchedWindow_->removeEventFilter(this);
        watchedWindow_ = handle;
        if (handle)
            handle->installEventFilter(this);
        occlusion_.watch(handle);
    }
    const bool seen =
        isVisible() && handle != nullptr && handle->isExposed() && !occlusion_.covered();
    // Only the change from unseen to seen asks for a repaint; while unseen, onFrameArrived
    // requested none.
    if (seen_.exchange(seen) != seen && seen)
        update(); // the newest frame, at once
}

bool MjpegPlayer::eventFilter(QObject* watched, QEvent* event) {
    // The platform has already recorded the new state when the event comes.
    if (watched == watchedWindow_ && event->type() == QEvent::Expose) {
        // Part of the window has just been drawn on screen, so it is not covered
        // whole, whatever visibility events were missed (Qt sets the window's
        // event selection anew when its flags change).
        if (watchedWindow_->isExposed())
            occlusion_.watch(watchedWindow_);
        refreshSeen();
    }
    // The base class returns false here, so the window still receives the event.
    return QWidget::eventFilter(watched, event);
}

// Showing or hiding the control inside its window, as on a tab page, need not expose the window
// anew, so these two events also refresh seen_.
void MjpegPlayer::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    refreshSeen();
}

void MjpegPlayer::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    refreshSeen();
}

void MjpegPlayer::onStatusChanged() {
    // Cleared before the status is read: a change after the read then posts another notice instead
    // of being lost.
    statusPending_ = false;
    // A notice queued before stopStream can still be delivered after the worker is gone.
    if (!worker_)
        return;
    status_ = worker_->status();
    if (status_.phase == StreamStatus::Phase::Playing &&
        status_.login.source != LoginSource::None && status_.attempt != loggedLoginAttempt_) {
        loggedLoginAttempt_ = status_.attempt;
        qCInfo(lcMedia).noquote() << QStringLiteral("%1: logged in as %2")
                                         .arg(address_.hostPort, status_.login.login.user);
    }
    if (status_.phase == StreamStatus::Phase::Playing &&
        (status_.login.source == LoginSource::Prompt ||
         status_.login.source == LoginSource::Address)) {
        // This login works: every control of the camera may use it now.
        logins_->store(address_.hostPort, status_.login.login);
        std::lock_guard lock(loginMutex_);
        // Dropped only if it is still the login that worked, because a newer one may have been
        // submitted meanwhile. Later attempts then use the address or the cache.
        if (pendingLogin_ == status_.login.login)
            pendingLogin_.reset();
    }
    // The same refusal can be reported by several notices, so the attempt number lets each one be
    // handled once.
    if (status_.httpStatus == kUnauthorized && status_.attempt != handledAuthAttempt_) {
        handledAuthAttempt_ = status_.attempt;
        handleUnauthorized(status_.login);
    }
    refreshStatusText();
}

// First invalidates the refused login at its source, then looks for another. If the address login
// fails, for example, addressLoginFailed_ makes currentLogin pass over it until the next
// SetStreamUrl; a login in the cache is then tried at once, and without one the prompt opens
// unless the user has declined it.
void MjpegPlayer::handleUnauthorized(const AttemptLogin& used) {
    if (used.source != LoginSource::None) {
        qCWarning(lcMedia).noquote() << QStringLiteral("%1: the camera refused the login of %2")
                                            .arg(address_.hostPort, used.login.user);
    }
    switch (used.source) {
    case LoginSource::Prompt:
        setPendingLogin(std::nullopt);
        promptDeclined_ = false; // the user is logging in: ask again
        break;
    case LoginSource::Address: {
        std::lock_guard lock(loginMutex_);
        addressLoginFailed_ = true;
        break;
    }
    case LoginSource::Cache:
        logins_->forget(address_.hostPort, used.login);
        break;
    case LoginSource::None:
        break;
    }
    const auto cached = logins_->find(address_.hostPort);
    // A cached login is worth a retry unless it is the very one just refused from the cache, which
    // would only be refused again. Even an attempt made without a login can find one here, stored
    // by another control since.
    if (cached && !(used.source == LoginSource::Cache && *cached == used.login)) {
        worker_->retryNow();
        return;
    }
    if (!promptDeclined_)
        openPrompt();
}

void MjpegPlayer::onLoginStored(const QString& hostPort) {
    // The signal reaches every control sharing the cache, so those of other hosts, without a
    // stream or not held up by a refused login ignore it.
    if (hostPort != address_.hostPort || !worker_ || status_.httpStatus != kUnauthorized)
        return;
    // Another control of this camera has logged in: use its login.
    closePrompt();
    worker_->retryNow();
}

void MjpegPlayer::openPrompt() {
    if (prompt_)
        return; // one prompt per control, however often the camera refuses
    auto* prompt = new LoginPrompt(address_.hostPort, this);
    // Offers the user name of the last attempt, or else the one in the address, so that often only
    // the password needs typing.
    QString user = status_.login.login.user;
    if (user.isEmpty())
        user = address_.user;
    prompt->setUser(user);
    prompt_ = prompt;
    connect(prompt, &QDialog::finished, this, [this, prompt](int result) {
        if (result == QDialog::Accepted) {
            Login login{prompt->user(), prompt->password()};
            // The login has been copied out by now; emptying the field keeps the password from
            // staying in the widget until its deferred deletion.
            prompt->setPassword({});
            setPendingLogin(std::move(login));
            promptDeclined_ = false;
            if (worker_)
                worker_->retryNow();
        } else {
            promptDeclined_ = true;
        }
        prompt_.clear();
        // The dialog is still emitting finished at this point, so it must not be deleted directly.
        prompt->deleteLater();
        refreshStatusText();
    });
    prompt->show();
    // Raised after prompt_ is set and the dialog shown, so a slot can already answer through
    // SubmitLogin or CancelLogin.
    Q_EMIT loginRequested(address_.hostPort);
}

void MjpegPlayer::closePrompt() {
    if (!prompt_)
        return;
    LoginPrompt* prompt = prompt_.data();
    prompt_.clear();
    // With the finished handler disconnected, closing the prompt this way does not count as the
    // user declining it.
    prompt->disconnect(this);
    prompt->hide();
    prompt->deleteLater();
}

void MjpegPlayer::mousePressEvent(QMouseEvent* event) {
    // After Cancel the user logs in by clicking the picture area.
    if (status_.httpStatus == kUnauthorized && promptDeclined_ && worker_) {
        // Reset before the text is rebuilt, so that the invitation to click disappears.
        promptDeclined_ = false;
        openPrompt();
        refreshStatusText();
    }
    QWidget::mousePressEvent(event);
}

void MjpegPlayer::refreshStatusText() {
    QString text;
    if (worker_) {
        switch (status_.phase) {
        case StreamStatus::Phase::Connecting:
            text = tr("Connecting to %1").arg(address_.displayUrl);
            break;
        case StreamStatus::Phase::Playing:
            text = status_.notice;
            break;
        case StreamStatus::Phase::Waiting:
            text = status_.error;
            if (status_.httpStatus == kUnauthorized && promptDeclined_)
                text += u'\n' + tr("Click here to log in.");
            text += u'\n' + tr("Reconnecting in %1 s").arg(status_.retryInSeconds);
            break;
        }
    }
    // Status notices may leave the text as it was; comparing first avoids needless repaints.
    if (text != statusText_) {
        statusText_ = text;
        update();
    }
}

void MjpegPlayer::resizeEvent(QResizeEvent* event) {
    displayedSequence_ = 0; // decode again at the scale of the new size
    QWidget::resizeEvent(event);
}

void MjpegPlayer::decodeForDisplay() {
    const auto frame = worker_ ? worker_->newestFrame() : nullptr;
    if (!frame || (frame->sequence == displayedSequence_ && generation_ == displayedGeneration_))
        return;
    // Recorded before decoding, so a frame that fails is not tried again at every repaint.
    displayedSequence_ = frame->sequence;
    displayedGeneration_ = generation_;
    const qreal ratio = devicePixelRatioF();
    // Sizes are in device pixels from here on. A 400x300 widget at ratio 1.5 gives an area of
    // 600x450, where a 1920x1080 frame is fitted to 600x338 at y = 56. A half-size decode of
    // 960x540 covers that; a quarter, 480x270, does not.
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
        // A new QImage holds uninitialised memory, which would be shown if the decode below
        // failed.
        display_.fill(Qt::black);
    }
    displayRect_ = fitted;
    const PixelSize shown{fitted.width(), fitted.height()};
    const PixelSize scaled = ChooseDisplayScale(frame->size, area);
    // A frame that fails half way shows for one frame, as in any video player.
    if (decoder_.decodeYcbcr(frame->jpeg.data(), frame->jpeg.size(), scaled, planes_)) {
        scaler_.scale(planes_, shown,
                      smoothScaling_ ? DisplayScaler::Filter::Bilinear
                                     : DisplayScaler::Filter::Nearest,
                      display_.bits(), static_cast<int>(display_.bytesPerLine()));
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
                             JpegDecoder::Quality::Fast))
        return;
    QPainter painter(&display_);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, smoothScaling_);
    // The painter works in logical units because display_ carries a device pixel ratio, so the
    // target is the size divided by that ratio.
    painter.drawImage(QRectF(QPointF(), display_.deviceIndependentSize()), fallback_);
    ++displayDecodes_;
}

void MjpegPlayer::paintEvent(QPaintEvent* /*event*/) {
    // Decoding here means a hidden or minimised control, which is not
    // painted, decodes nothing.
    decodeForDisplay();
    QPainter painter(this);
    if (display_.isNull()) {
        painter.fillRect(rect(), Qt::black);
    } else {
        const qreal ratio = display_.devicePixelRatio();
        const QRectF target(QPointF(displayRect_.topLeft()) / ratio,
                            display_.deviceIndependentSize());
        // Only the bars beside the picture need filling.
        QRegion bars(rect());
        // At a fractional ratio the picture's edges can fall inside a pixel: y = 56 at ratio 1.5
        // is 37.33. Shrinking the excluded area by one pixel on each side runs the black slightly
        // under the picture, which is drawn afterwards and so leaves no unpainted seam.
        bars -= target.toAlignedRect().adjusted(1, 1, -1, -1);
        for (const QRect& bar : bars)
            painter.fillRect(bar, Qt::black);
        // Pixel for pixel: a plain copy.
        painter.drawImage(target.topLeft(), display_);
    }
    if (!statusText_.isEmpty()) {
        const QRect area = rect().adjusted(8, 8, -8, -8);
        const int flags = Qt::AlignCenter | Qt::TextWordWrap;
        // Measured with the same area and flags as the drawing below, so the dark box, widened for
        // padding, fits the wrapped text.
        QRect box = painter.fontMetrics().boundingRect(area, flags, statusText_);
        box.adjust(-8, -6, 8, 6);
        painter.fillRect(box, QColor(0, 0, 0, 180));
        painter.setPen(Qt::white);
        painter.drawText(area, flags, statusText_);
    }
    paintFooter(painter);
}

void MjpegPlayer::SetFooterText(const QString& text) {
    if (text == footerText_)
        return;
    footerText_ = text;
    update();
}

void MjpegPlayer::paintFooter(QPainter& painter) const {
    if (footerText_.isEmpty())
        return;
    // One line on a dark band along the bottom, cut with an ellipsis when the
    // view is too narrow.
    const QFontMetrics metrics = painter.fontMetrics();
    const int margin = 6;
    // With a font height of 16 the band is 16 + 2*6 = 28 pixels high. In a view 400 wide the text
    // is cut to 388, the width left between the margins.
    const QRect band(0, height() - metrics.height() - 2 * margin, width(),
                     metrics.height() + 2 * margin);
    painter.fillRect(band, QColor(0, 0, 0, 180));
    painter.setPen(Qt::white);
    painter.drawText(band.adjusted(margin, 0, -margin, 0), Qt::AlignVCenter | Qt::AlignLeft,
                     metrics.elidedText(footerText_, Qt::ElideRight, band.width() - 2 * margin));
}

} // namespace qb::media
