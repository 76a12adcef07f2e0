#include "platform/media/stream_worker.h"

#include <algorithm>
#include <chrono>
#include <utility>

#include <curl/curl.h>
#include <pthread.h>

#include "platform/core/characters.h"
#include "platform/core/outside_text.h"
#include "platform/media/frame_limit.h"
#include "platform/media/media_log.h"

namespace qb::media {

namespace {

// A snapshot URL (one image per response) is fetched again after this pause.
constexpr int kSnapshotPauseSeconds = 1;
// The body of an error answer is not needed; a long one is cut off.
constexpr std::size_t kMaxDiscardedBody = 1 << 20;
constexpr long kReceiveBuffer = 256 * 1024;
// How often an idle transfer looks at the clock for the silence time-out.
constexpr int kPollMs = 250;
constexpr long kMaxRedirects = 3;

// Text from the network shown to the user: safe, and short.
QString Printable(std::string_view s) {
    return core::FirstCharacters(
        core::SafeText(QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()))), 100);
}

// Why the camera's redirect was not followed through, from the transfer's result.
QString RedirectFailure(const std::string& location, CURLcode result, const char* errorText) {
    const QString target = core::MaskUrlPassword(Printable(location));
    switch (result) {
    case CURLE_UNSUPPORTED_PROTOCOL:
        return QStringLiteral("The camera redirected to %1; refused: only http and https "
                              "addresses are followed.")
            .arg(target);
    case CURLE_TOO_MANY_REDIRECTS:
        return QStringLiteral("The camera redirected more than %1 times in a row (last to %2); "
                              "refused.")
            .arg(kMaxRedirects)
            .arg(target);
    default:
        return QStringLiteral("The camera redirected to %1, which failed: %2")
            .arg(target,
                 QString::fromUtf8(errorText[0] != '\0' ? errorText : curl_easy_strerror(result)));
    }
}

int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    // Non-zero aborts the transfer: how the control stops a running stream.
    return static_cast<std::atomic<bool>*>(user)->load() ? 1 : 0;
}

struct EasyDeleter {
    void operator()(CURL* h) const { curl_easy_cleanup(h); }
};
struct MultiDeleter {
    void operator()(CURLM* h) const { curl_multi_cleanup(h); }
};

} // namespace

struct StreamWorker::CurlHandles {
    // Pairs the library's global set-up with its clean-up (both counted).
    struct Global {
        Global() { curl_global_init(CURL_GLOBAL_DEFAULT); }
        ~Global() { curl_global_cleanup(); }
        Global(const Global&) = delete;
        Global& operator=(const Global&) = delete;
    } global;
    std::unique_ptr<CURLM, MultiDeleter> multi{curl_multi_init()};
    std::unique_ptr<CURL, EasyDeleter> easy{curl_easy_init()};
};

// State of one HTTP exchange, seen by the libcurl callbacks.
struct StreamWorker::Transfer {
    StreamWorker* worker = nullptr;
    ResponseHead head;
    bool unsupported = false;
    std::size_t discarded = 0;
    std::uint64_t frames = 0;
    std::chrono::steady_clock::time_point lastData;
    // The successful head or the last whole picture: a camera that keeps
    // sending bytes but no picture has stalled all the same.
    std::chrono::steady_clock::time_point lastProgress;
    bool refusing = false;      // the last picture was refused for its size
    bool refusalLogged = false; // once per connection
    bool Success() const { return head.Success(); }
};

StreamWorker::StreamWorker(StreamConfig config, StreamCallbacks callbacks)
    : config_(std::move(config)), callbacks_(std::move(callbacks)),
      curl_(std::make_unique<CurlHandles>()), splitter_(config_.maxPartSize) {
    thread_ = std::thread([this] { Run(); });
}

StreamWorker::~StreamWorker() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    if (curl_->multi)
        curl_multi_wakeup(curl_->multi.get());
    thread_.join();
}

void StreamWorker::RetryNow() {
    {
        std::lock_guard lock(mutex_);
        kick_ = true;
    }
    wake_.notify_all();
}

std::shared_ptr<const Frame> StreamWorker::NewestFrame() const {
    std::lock_guard lock(mutex_);
    return newest_;
}

StreamStatus StreamWorker::Status() const {
    std::lock_guard lock(mutex_);
    return status_;
}

void StreamWorker::Publish(const StreamStatus& status) {
    {
        std::lock_guard lock(mutex_);
        status_ = status;
    }
    if (callbacks_.statusChanged)
        callbacks_.statusChanged();
}

bool StreamWorker::WaitSeconds(int seconds) {
    std::unique_lock lock(mutex_);
    const bool interrupted = wake_.wait_for(lock, std::chrono::seconds(seconds),
                                            [this] { return stopping_.load() || kick_; });
    kick_ = false;
    return !interrupted;
}

void StreamWorker::SetPictureSeen(bool seen) {
    {
        std::lock_guard lock(mutex_);
        seen_ = seen;
    }
    wake_.notify_all();
}

bool StreamWorker::FramesOnRequest() const {
    return singlePictures_ && !seen_;
}

std::uint64_t StreamWorker::RequestFrame() {
    {
        std::lock_guard lock(mutex_);
        requested_ = true;
    }
    wake_.notify_all();
    return frames_.load() + 1;
}

void StreamWorker::WaitForTheNextPicture() {
    std::unique_lock lock(mutex_);
    const auto pause =
        std::chrono::steady_clock::now() + std::chrono::seconds(kSnapshotPauseSeconds);
    const auto asked = [this] { return stopping_.load() || requested_ || kick_; };
    // Seen: again after the pause, sooner when asked. Unseen: only when asked.
    while (!asked()) {
        if (!seen_) {
            wake_.wait(lock, [&] { return asked() || seen_; });
        } else if (!wake_.wait_until(lock, pause, [&] { return asked() || !seen_; })) {
            break; // the pause is over
        }
    }
    requested_ = false;
    kick_ = false;
}

void StreamWorker::Run() {
    // A name to tell the stream threads apart in top, perf and the benchmarks.
    pthread_setname_np(pthread_self(), "qb-stream");
    std::uint64_t attempts = 0;
    bool nextPicture = false; // of a camera of single pictures that answered
    while (!stopping_) {
        {
            std::lock_guard lock(mutex_);
            kick_ = false;
        }
        StreamStatus status;
        if (nextPicture) {
            // Asking such a camera for its next picture is no new connection:
            // it plays on, and nothing is told.
            status = Status();
        } else {
            status.attempt = ++attempts;
            status.login = callbacks_.login ? callbacks_.login() : AttemptLogin{};
            Publish(status);
        }

        const Outcome outcome = Attempt(status.login);
        if (stopping_)
            break;
        if (outcome.frames > 0)
            reconnection_.BroughtFrames();
        singlePictures_ = outcome.singleImage && outcome.error.isEmpty();
        nextPicture = singlePictures_;
        if (singlePictures_) {
            WaitForTheNextPicture();
            continue;
        }
        status.phase = StreamStatus::Phase::Waiting;
        status.httpStatus = outcome.httpStatus;
        status.error = outcome.error;
        const int delay = reconnection_.NextDelay();
        reconnection_.LogFailure(config_.name, outcome.error, delay);
        for (int remaining = delay; remaining > 0 && !stopping_; --remaining) {
            status.retryInSeconds = remaining;
            Publish(status);
            if (!WaitSeconds(1))
                break;
        }
    }
}

StreamWorker::Outcome StreamWorker::Attempt(const AttemptLogin& login) {
    Outcome outcome;
    CURL* easy = curl_->easy.get();
    CURLM* multi = curl_->multi.get();
    if (easy == nullptr || multi == nullptr) {
        outcome.error = QStringLiteral("The network library could not be set up.");
        return outcome;
    }
    Transfer transfer;
    transfer.worker = this;
    char errorText[CURL_ERROR_SIZE] = {};

    curl_easy_reset(easy);
    curl_easy_setopt(easy, CURLOPT_URL, config_.url.c_str());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, kMaxRedirects);
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &OnProgress);
    curl_easy_setopt(easy, CURLOPT_XFERINFODATA, &stopping_);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &StreamWorker::OnWrite);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &StreamWorker::OnHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, &transfer);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, errorText);
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(config_.timeoutMs));
    curl_easy_setopt(easy, CURLOPT_TCP_KEEPALIVE, 1L);
    // Frames are often larger than the default buffer: fewer, larger reads.
    curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, kReceiveBuffer);
    curl_easy_setopt(easy, CURLOPT_USERAGENT, "Quillbeam");
    // Do not wait for a pending name lookup when the stream is closed.
    curl_easy_setopt(easy, CURLOPT_QUICK_EXIT, 1L);
    const QByteArray user = login.login.user.toUtf8();
    const QByteArray password = login.login.password.toUtf8();
    if (login.source != LoginSource::None) {
        curl_easy_setopt(easy, CURLOPT_HTTPAUTH, CURLAUTH_BASIC | CURLAUTH_DIGEST);
        curl_easy_setopt(easy, CURLOPT_USERNAME, user.constData());
        curl_easy_setopt(easy, CURLOPT_PASSWORD, password.constData());
    }

    splitter_.Start({});
    CURLcode result = CURLE_OK;
    QString multiError;
    curl_multi_add_handle(multi, easy);
    // A camera that sends nothing for the time-out (no answer, or a stream
    // that stalls) counts as lost, and so does one that sends no whole
    // picture for as long (a stream that stalls slowly, byte by byte).
    // libcurl's own low-speed check averages over several seconds, so it is
    // done here.
    const auto limit = std::chrono::milliseconds(config_.timeoutMs);
    transfer.lastData = std::chrono::steady_clock::now();
    transfer.lastProgress = transfer.lastData;
    bool silent = false;
    bool stalled = false;
    int running = 1;
    while (running && !stopping_) {
        const CURLMcode mc = curl_multi_perform(multi, &running);
        if (mc != CURLM_OK) {
            multiError = QString::fromUtf8(curl_multi_strerror(mc));
            break;
        }
        const auto now = std::chrono::steady_clock::now();
        if (now - transfer.lastData > limit) {
            silent = true;
            break;
        }
        if (now - transfer.lastProgress > limit) {
            stalled = true;
            break;
        }
        if (running && !stopping_)
            curl_multi_poll(multi, nullptr, 0, kPollMs, nullptr);
    }
    int left = 0;
    while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
        if (msg->msg == CURLMSG_DONE)
            result = msg->data.result;
    }
    curl_multi_remove_handle(multi, easy);
    // The buffer and the login strings die with this call.
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, nullptr);
    if (stopping_)
        return outcome;

    if (transfer.Success() && !transfer.unsupported && result == CURLE_OK)
        splitter_.Finish(
            [&](std::vector<std::uint8_t>&& part) { AcceptPart(std::move(part), transfer); });
    outcome.frames = transfer.frames;
    outcome.singleImage = splitter_.ContentKind() == MultipartSplitter::Kind::SingleImage;

    if (!multiError.isEmpty()) {
        outcome.error = multiError;
    } else if (silent) {
        outcome.error = QStringLiteral("The camera sent nothing for %1 s.")
                            .arg((config_.timeoutMs + 999) / 1000);
    } else if (stalled) {
        outcome.error = QStringLiteral("The camera sent no whole picture for %1 s.")
                            .arg((config_.timeoutMs + 999) / 1000);
    } else if (result != CURLE_OK && transfer.head.done && transfer.head.status / 100 == 3) {
        // The redirect was not followed, or led nowhere: its status says neither.
        outcome.httpStatus = transfer.head.status;
        outcome.error = RedirectFailure(transfer.head.location, result, errorText);
    } else if (transfer.head.done && (transfer.head.status < 200 || transfer.head.status >= 300)) {
        outcome.httpStatus = transfer.head.status;
        outcome.error = QStringLiteral("HTTP %1 %2")
                            .arg(transfer.head.status)
                            .arg(Printable(transfer.head.reason))
                            .trimmed();
    } else if (transfer.unsupported) {
        // The type alone, as "text/html; charset=utf-8" names it.
        const std::string& type = transfer.head.contentType;
        outcome.error = QStringLiteral("The camera answered %1, neither a picture stream nor a "
                                       "picture.")
                            .arg(Printable(std::string_view(type).substr(0, type.find(';'))));
    } else if (result != CURLE_OK) {
        outcome.error =
            QString::fromUtf8(errorText[0] != '\0' ? errorText : curl_easy_strerror(result));
    } else if (!outcome.singleImage) {
        outcome.error = QStringLiteral("The camera ended the stream.");
    } else if (outcome.frames == 0) {
        outcome.error = QStringLiteral("The camera sent no picture.");
    }
    outcome.error = core::SafeText(core::WithoutSecret(outcome.error, login.login.password));
    return outcome;
}

void StreamWorker::AcceptPart(std::vector<std::uint8_t>&& part, Transfer& transfer) {
    // A part whose headers do not parse is no picture: skip it. What a frame
    // costs is bounded before anything decodes it, for showing and saving
    // alike: one that claims too many pixels is not kept.
    const PartHeader header = InspectPart(headerReader_, part.data(), part.size());
    if (header.kind == PartKind::NotAPicture)
        return;
    transfer.lastProgress = std::chrono::steady_clock::now();
    if (header.kind == PartKind::TooLarge) {
        RefuseFrame(header.size, transfer);
        splitter_.Recycle(std::move(part));
        return;
    }
    auto frame = std::make_shared<Frame>();
    frame->jpeg = std::move(part);
    frame->size = header.size;
    frame->sequence = frames_.load() + 1;
    std::shared_ptr<Frame> previous;
    {
        std::lock_guard lock(mutex_);
        previous = std::exchange(newest_, std::move(frame));
    }
    // Once out of the slot, nobody can take the previous frame any more; if no
    // one holds it still, its buffer takes the next part.
    if (previous && previous.use_count() == 1)
        splitter_.Recycle(std::move(previous->jpeg));
    ++frames_;
    if (transfer.frames == 0)
        reconnection_.LogPlaying(config_.name, Status().attempt);
    if (++transfer.frames == 1 || transfer.refusing) {
        transfer.refusing = false;
        StreamStatus playing = Status();
        playing.phase = StreamStatus::Phase::Playing;
        playing.error.clear();
        playing.notice.clear();
        playing.httpStatus = 0;
        playing.retryInSeconds = 0;
        Publish(playing);
    }
    if (callbacks_.frameArrived)
        callbacks_.frameArrived();
}

void StreamWorker::RefuseFrame(PixelSize size, Transfer& transfer) {
    if (transfer.refusing)
        return;
    transfer.refusing = true;
    const QString notice =
        QStringLiteral("The camera sent a picture of %1 x %2 pixels, more than the %3 million "
                       "allowed; it is neither shown nor saved.")
            .arg(size.width)
            .arg(size.height)
            .arg(kMaxFramePixels / 1'000'000);
    if (!transfer.refusalLogged) {
        transfer.refusalLogged = true;
        qCWarning(lcMedia).noquote() << config_.name + QStringLiteral(": ") + notice;
    }
    StreamStatus refused = Status();
    refused.phase = StreamStatus::Phase::Playing;
    refused.error.clear();
    refused.notice = notice;
    refused.httpStatus = 0;
    refused.retryInSeconds = 0;
    Publish(refused);
}

std::size_t StreamWorker::OnWrite(char* data, std::size_t size, std::size_t count, void* user) {
    auto& t = *static_cast<Transfer*>(user);
    const std::size_t length = size * count;
    t.lastData = std::chrono::steady_clock::now();
    if (t.worker->stopping_)
        return 0;
    if (!t.Success()) {
        t.discarded += length;
        return t.discarded > kMaxDiscardedBody ? 0 : length;
    }
    if (t.unsupported)
        return 0;
    t.worker->splitter_.Feed(
        std::string_view(data, length),
        [&t](std::vector<std::uint8_t>&& part) { t.worker->AcceptPart(std::move(part), t); });
    return length;
}

std::size_t StreamWorker::OnHeader(char* data, std::size_t size, std::size_t count, void* user) {
    auto& t = *static_cast<Transfer*>(user);
    const std::size_t length = size * count;
    t.lastData = std::chrono::steady_clock::now();
    if (t.head.Take(std::string_view(data, length)) && t.Success()) {
        t.lastProgress = t.lastData;
        t.worker->splitter_.Start(t.head.contentType);
        t.unsupported = t.worker->splitter_.ContentKind() == MultipartSplitter::Kind::Unsupported;
    }
    return length;
}

} // namespace qb::media
