#include "platform/media/frame_source.h"

#include <chrono>

#include "platform/media/media_log.h"
#include "platform/media/stream_worker.h"

namespace qb::media {

namespace {

constexpr int kUnauthorized = 401;
const QString kMaskedPassword = QStringLiteral("***");

std::int64_t SteadyMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

std::unique_ptr<StreamReceiver> MakeMjpegReceiver(StreamConfig config, StreamCallbacks callbacks) {
    return std::make_unique<StreamWorker>(std::move(config), std::move(callbacks));
}

FrameSource::FrameSource(const QString& url, LoginCache* logins, ReceiverMaker makeReceiver,
                         const QByteArray& state)
    : ownLogins_(logins == nullptr ? std::make_unique<LoginCache>() : nullptr),
      logins_(logins == nullptr ? ownLogins_.get() : logins),
      makeReceiver_(std::move(makeReceiver)), state_(ParseControlState(state)), url_(url),
      address_(ParseStreamAddress(url)), logName_(address_.displayUrl) {
    connect(logins_, &LoginCache::loginStored, this, &FrameSource::OnLoginStored);
}

FrameSource::~FrameSource() {
    Stop();
}

void FrameSource::Start() {
    Stop();
    ++generation_;
    status_ = {};
    handledAuthAttempt_ = 0;
    StreamConfig config;
    config.url = address_.fetchUrl.toStdString();
    config.name = logName_;
    config.timeoutMs = state_.NetworkTimeoutMs();
    StreamCallbacks callbacks;
    callbacks.login = [this] { return CurrentLogin(); };
    // Both notices are coalesced: at most one of each waits in the event queue.
    callbacks.frameArrived = [this] {
        if (TickWanted() && !tickPending_.exchange(true))
            QMetaObject::invokeMethod(
                this, [this] { OnFrameArrived(); }, Qt::QueuedConnection);
    };
    callbacks.statusChanged = [this] {
        if (!statusPending_.exchange(true))
            QMetaObject::invokeMethod(
                this, [this] { OnStatusChanged(); }, Qt::QueuedConnection);
    };
    receiver_ = makeReceiver_(std::move(config), std::move(callbacks));
    receiver_->SetPictureSeen(PictureSeen());
    Q_EMIT statusChanged();
}

void FrameSource::Stop() {
    receiver_.reset();
}

void FrameSource::SetWaitingNotice(const QString& notice) {
    if (notice == waitingNotice_)
        return;
    waitingNotice_ = notice;
    Q_EMIT statusChanged();
}

std::shared_ptr<const Frame> FrameSource::NewestFrame() const {
    return receiver_ ? receiver_->NewestFrame() : nullptr;
}

std::uint64_t FrameSource::FramesReceived() const {
    return receiver_ ? receiver_->FramesReceived() : 0;
}

void FrameSource::SetPictureSeen(bool seen) {
    seen_.store(seen, std::memory_order_relaxed);
    if (receiver_)
        receiver_->SetPictureSeen(seen);
}

bool FrameSource::LoginNeeded() const {
    return receiver_ && status_.httpStatus == kUnauthorized;
}

QString FrameSource::SuggestedUser() const {
    return status_.login.login.user.isEmpty() ? address_.user : status_.login.login.user;
}

void FrameSource::SubmitLogin(const Login& login) {
    SetPendingLogin(login);
    if (receiver_)
        receiver_->RetryNow();
}

AttemptLogin FrameSource::CurrentLogin() const {
    // A login typed into the prompt comes first, then one written into the
    // address, then one that worked for another camera of the same host.
    {
        std::lock_guard lock(loginMutex_);
        if (pendingLogin_)
            return {*pendingLogin_, LoginSource::Prompt};
        // An address read back from a stored key holds its password masked:
        // that is no login, the kept one comes from the secret store.
        if (address_.hasLogin && !addressLoginFailed_ && address_.password != kMaskedPassword)
            return {Login{address_.user, address_.password}, LoginSource::Address};
    }
    if (auto cached = logins_->Find(address_.hostPort))
        return {*cached, LoginSource::Cache};
    return {};
}

void FrameSource::SetPendingLogin(std::optional<Login> login) {
    std::lock_guard lock(loginMutex_);
    pendingLogin_ = std::move(login);
}

bool FrameSource::TickWanted() {
    if (seen_.load(std::memory_order_relaxed))
        return true;
    // Nobody sees the picture: only the capture schedule, counted in seconds,
    // needs the ticks.
    const std::int64_t now = SteadyMs();
    if (now - lastUnseenTickMs_.load(std::memory_order_relaxed) < kUnseenTickMs)
        return false;
    lastUnseenTickMs_.store(now, std::memory_order_relaxed);
    return true;
}

void FrameSource::OnFrameArrived() {
    tickPending_ = false;
    Q_EMIT frameArrived();
}

void FrameSource::OnStatusChanged() {
    statusPending_ = false;
    if (!receiver_)
        return;
    status_ = receiver_->Status();
    if (status_.phase == StreamStatus::Phase::Playing &&
        status_.login.source != LoginSource::None && status_.attempt != loggedLoginAttempt_) {
        loggedLoginAttempt_ = status_.attempt;
        qCInfo(lcMedia).noquote()
            << QStringLiteral("%1: logged in as %2").arg(logName_, status_.login.login.user);
    }
    if (status_.phase == StreamStatus::Phase::Playing &&
        (status_.login.source == LoginSource::Prompt ||
         status_.login.source == LoginSource::Address)) {
        // This login works: every camera of the host may use it now.
        logins_->Store(address_.hostPort, status_.login.login);
        std::lock_guard lock(loginMutex_);
        if (pendingLogin_ == status_.login.login)
            pendingLogin_.reset();
    }
    if (status_.httpStatus == kUnauthorized && status_.attempt != handledAuthAttempt_) {
        handledAuthAttempt_ = status_.attempt;
        HandleUnauthorized(status_.login);
    }
    Q_EMIT statusChanged();
}

void FrameSource::HandleUnauthorized(const AttemptLogin& used) {
    if (used.source != LoginSource::None) {
        qCWarning(lcMedia).noquote() << QStringLiteral("%1: the camera refused the login of %2")
                                            .arg(logName_, used.login.user);
    }
    switch (used.source) {
    case LoginSource::Prompt:
        SetPendingLogin(std::nullopt);
        break;
    case LoginSource::Address: {
        std::lock_guard lock(loginMutex_);
        addressLoginFailed_ = true;
        break;
    }
    case LoginSource::Cache:
        logins_->Forget(address_.hostPort, used.login);
        break;
    case LoginSource::None:
        break;
    }
    const auto cached = logins_->Find(address_.hostPort);
    if (cached && !(used.source == LoginSource::Cache && *cached == used.login)) {
        receiver_->RetryNow();
        return;
    }
    Q_EMIT loginNeeded(address_.hostPort);
}

void FrameSource::OnLoginStored(const QString& hostPort) {
    if (hostPort != address_.hostPort || !LoginNeeded())
        return;
    Q_EMIT loginFound();
    receiver_->RetryNow();
}

QString NoticeText(const FrameSource& source, bool offerLogin) {
    if (!source.Started())
        return source.WaitingNotice();
    const StreamStatus& status = source.Status();
    switch (status.phase) {
    case StreamStatus::Phase::Connecting:
        return QStringLiteral("Connecting to %1").arg(source.Address().displayUrl);
    case StreamStatus::Phase::Playing:
        return status.notice;
    case StreamStatus::Phase::Waiting: {
        QString text = status.error;
        if (status.httpStatus == kUnauthorized && offerLogin)
            text += u'\n' + QStringLiteral("Click here to log in.");
        text += u'\n' + QStringLiteral("Reconnecting in %1 s").arg(status.retryInSeconds);
        return text;
    }
    }
    return {};
}

} // namespace qb::media
