#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>

#include <QByteArray>
#include <QImage>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <QWindow>

#include "platform/media/control_state.h"
#include "platform/media/display_scaler.h"
#include "platform/media/jpeg_decoder.h"
#include "platform/media/login_cache.h"
#include "platform/media/stream_address.h"
#include "platform/media/stream_worker.h"
#include "platform/media/window_occlusion.h"

class QPainter;

namespace qb::media {

class LoginPrompt;

// The camera media control: plays a motion-JPEG stream over HTTP, shows it
// fitted to the widget, raises StreamTick for each new frame and hands out the
// newest frame as a packed DIB. Failures, reconnection and logins are its own
// affair; it shows its state where the picture would be.
class MjpegPlayer : public QWidget {
    Q_OBJECT
public:
    // `logins` is the program's shared login cache, which must outlive the
    // control; without one the control keeps its own. `state` is the persisted
    // state stream (142 bytes).
    explicit MjpegPlayer(QWidget* parent = nullptr, LoginCache* logins = nullptr,
                         const QByteArray& state = DefaultControlState());
    ~MjpegPlayer() override;

    // Takes a state stream; used from the next StartStream on.
    void LoadState(const QByteArray& state);
    // Takes the stream URL; a running stream stops.
    void SetStreamUrl(const QString& url);
    // Plays the URL, reconnecting for as long as the control exists.
    void StartStream();
    // The newest frame at full size as a packed DIB (40-byte BITMAPINFOHEADER,
    // 32-bit top-down rows). `one` is always 1. False, with data empty and count
    // 0, when there is no frame yet or it does not decode.
    bool GrabFrame(std::int32_t one, QByteArray& data, std::int32_t& count);

    // Answers the open login prompt, or logs in without one.
    void SubmitLogin(const QString& user, const QString& password);
    // Cancels the open login prompt.
    void CancelLogin();

    // Smooth (bilinear) scaling of the picture to the widget, the default, or
    // nearest-pixel scaling.
    void SetSmoothScaling(bool smooth);

    const ControlState& State() const { return state_; }
    QString StreamUrl() const { return url_; }
    // What the control shows over the picture; empty while it plays.
    QString StatusText() const { return statusText_; }
    // A line of the owner's, drawn over the bottom of the picture (never into
    // a frame); empty draws nothing.
    void SetFooterText(const QString& text);
    const QString& FooterText() const { return footerText_; }
    bool LoginPromptOpen() const { return !prompt_.isNull(); }
    // Frames received since StartStream, and pictures decoded for display.
    std::uint64_t FramesReceived() const;
    std::uint64_t DisplayDecodes() const { return displayDecodes_; }
    // Whether the picture can be seen: the control is shown and its window is
    // exposed (not minimised) and, under X11, not covered whole by other
    // windows. Otherwise it decodes nothing and raises StreamTick for at most
    // one frame in kUnseenTickMs, still often enough for a schedule in seconds.
    bool PictureSeen() const { return seen_.load(std::memory_order_relaxed); }
    static constexpr int kUnseenTickMs = 250;

    // The newest frame as received (a JPEG); empty before the first.
    QByteArray NewestJpeg() const;
    // The same without a copy; null before the first.
    std::shared_ptr<const Frame> NewestFrame() const;

Q_SIGNALS:
    // A new frame has arrived. Raised on the user-interface thread, at most one
    // pending at a time.
    void StreamTick();
    // The camera wants a login; the prompt is open.
    void loginRequested(const QString& hostPort);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void stopStream();
    AttemptLogin currentLogin() const;
    void setPendingLogin(std::optional<Login> login);
    void onFrameArrived();
    void onStatusChanged();
    void onLoginStored(const QString& hostPort);
    void handleUnauthorized(const AttemptLogin& used);
    void openPrompt();
    void closePrompt();
    void refreshStatusText();
    void paintFooter(QPainter& painter) const;
    void decodeForDisplay();
    void refreshSeen();
    // Stream thread: whether this frame raises StreamTick.
    bool tickWanted();

    std::unique_ptr<LoginCache> ownLogins_;
    LoginCache* logins_;
    ControlState state_;
    QString url_;
    StreamAddress address_;

    mutable std::mutex loginMutex_; // guards the two below, read by the stream thread
    std::optional<Login> pendingLogin_;
    bool addressLoginFailed_ = false;

    StreamStatus status_;
    QString statusText_;
    QString footerText_;
    std::uint64_t handledAuthAttempt_ = 0;
    std::uint64_t loggedLoginAttempt_ = 0;
    QPointer<LoginPrompt> prompt_;
    bool promptDeclined_ = false;

    JpegDecoder decoder_;
    YcbcrPlanes planes_; // the newest frame as decoded, before colour conversion
    DisplayScaler scaler_;
    QImage fallback_;   // pixels of a frame the planes cannot take (RGB components)
    QImage display_;    // the newest frame at the size it is shown, in device pixels
    QRect displayRect_; // where it goes, in device pixels
    bool smoothScaling_ = true;
    std::uint64_t generation_ = 0;
    std::uint64_t displayedGeneration_ = 0;
    std::uint64_t displayedSequence_ = 0;
    std::uint64_t displayDecodes_ = 0;

    QPointer<QWindow> watchedWindow_; // the top-level window whose exposure counts
    WindowOcclusion occlusion_;       // whether the X server has it covered whole
    std::atomic<bool> seen_{false};
    std::atomic<std::int64_t> lastUnseenTickMs_{0}; // steady clock

    std::atomic<bool> tickPending_{false};
    std::atomic<bool> statusPending_{false};
    std::unique_ptr<StreamWorker> worker_; // last: stopped first
};

} // namespace qb::media
