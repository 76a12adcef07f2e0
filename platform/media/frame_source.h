#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>

#include <QByteArray>
#include <QObject>
#include <QString>

#include "platform/media/control_state.h"
#include "platform/media/login_cache.h"
#include "platform/media/stream_address.h"
#include "platform/media/stream_receiver.h"

namespace qb::media {

// The receiver of today's cameras: motion JPEG (or single pictures) over HTTP.
std::unique_ptr<StreamReceiver> MakeMjpegReceiver(StreamConfig config, StreamCallbacks callbacks);

// A camera's source of timed frames, with no window: it plays the stream URL
// through its receiver, keeps the newest frame, signals each new one on the
// user-interface thread, tells its state for the notices over the picture,
// and logs in (the address's login, then the program's, then one asked for).
class FrameSource : public QObject {
    Q_OBJECT
public:
    // `logins` is the program's shared login cache, which must outlive the
    // source; without one the source keeps its own. `state` is the persisted
    // state stream of the media control (142 bytes), which sets the time-out.
    explicit FrameSource(const QString& url, LoginCache* logins = nullptr,
                         ReceiverMaker makeReceiver = MakeMjpegReceiver,
                         const QByteArray& state = DefaultControlState());
    ~FrameSource() override;
    FrameSource(const FrameSource&) = delete;
    FrameSource& operator=(const FrameSource&) = delete;

    const QString& Url() const { return url_; }
    const StreamAddress& Address() const { return address_; }
    // How its log lines name the camera (its address without the password
    // unless told otherwise); used from the next Start on.
    void SetLogName(const QString& name) { logName_ = name; }

    // Plays the URL, reconnecting for as long as the source exists or until Stop.
    void Start();
    void Stop();
    // What the notice says while the source has not started (empty: nothing),
    // such as what it waits for.
    void SetWaitingNotice(const QString& notice);
    const QString& WaitingNotice() const { return waitingNotice_; }
    bool Started() const { return receiver_ != nullptr; }
    // Counts the starts, so a view knows a frame of a new run from an old one.
    std::uint64_t Generation() const { return generation_; }

    // Null before the first frame of this run.
    std::shared_ptr<const Frame> NewestFrame() const;
    std::uint64_t FramesReceived() const;
    // As last told on the user-interface thread.
    const StreamStatus& Status() const { return status_; }

    // Whether somebody sees the picture. Unseen, frameArrived comes for at most
    // one frame in kUnseenTickMs, still often enough for a schedule in seconds,
    // and the user-interface thread is not woken for the others.
    void SetPictureSeen(bool seen);
    bool PictureSeen() const { return seen_.load(std::memory_order_relaxed); }
    // Whether pictures come only when asked for now (a camera of single
    // pictures, or a video camera decoding none, while nobody sees it), and
    // asking: the answer is the sequence the asked frame will have at least
    // (0 when frames come anyway).
    bool FramesOnRequest() const { return receiver_ && receiver_->FramesOnRequest(); }
    std::uint64_t RequestFrame() { return receiver_ ? receiver_->RequestFrame() : 0; }
    static constexpr int kUnseenTickMs = 250;

    // The camera refused the login and no other one is left to try.
    bool LoginNeeded() const;
    // The user name to offer when asking: the one tried last, else the address's.
    QString SuggestedUser() const;
    // Logs in with this login from the next attempt on, at once.
    void SubmitLogin(const Login& login);

Q_SIGNALS:
    // A new frame has arrived (the media control's StreamTick). At most one
    // pending at a time.
    void frameArrived();
    void statusChanged();
    // The camera refused, and nothing is left to try: ask the user.
    void loginNeeded(const QString& hostPort);
    // A login for this camera has come from elsewhere (another camera of the
    // host logged in): nobody needs to be asked any more.
    void loginFound();

private:
    AttemptLogin CurrentLogin() const;
    void SetPendingLogin(std::optional<Login> login);
    void OnFrameArrived();
    void OnStatusChanged();
    void OnLoginStored(const QString& hostPort);
    void HandleUnauthorized(const AttemptLogin& used);
    // Receiving thread: whether this frame is signalled.
    bool TickWanted();

    std::unique_ptr<LoginCache> ownLogins_;
    LoginCache* logins_;
    ReceiverMaker makeReceiver_;
    ControlState state_;
    QString url_;
    StreamAddress address_;
    QString logName_;

    mutable std::mutex loginMutex_; // guards the two below, read by the receiving thread
    std::optional<Login> pendingLogin_;
    bool addressLoginFailed_ = false;

    StreamStatus status_;
    QString waitingNotice_;
    std::uint64_t generation_ = 0;
    std::uint64_t handledAuthAttempt_ = 0;
    std::uint64_t loggedLoginAttempt_ = 0;

    std::atomic<bool> seen_{false};
    std::atomic<std::int64_t> lastUnseenTickMs_{0}; // steady clock
    std::atomic<bool> tickPending_{false};
    std::atomic<bool> statusPending_{false};
    std::unique_ptr<StreamReceiver> receiver_; // last: stopped first
};

// What a live view says where the picture would be; empty while it plays.
// `offerLogin` adds how to log in after the user declined to.
QString NoticeText(const FrameSource& source, bool offerLogin);

} // namespace qb::media
