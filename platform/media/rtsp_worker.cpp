/*
 * Keeps one RTSP stream running on its own thread: it connects, checks the announced picture size,
 * reads packets, decodes those wanted and starts again after a failure until stopped. Run asks for
 * a login and calls Attempt, which opens and analyses the stream; Play then passes packets through
 * a KeyframeRun to Decode, and Publish puts the converted picture in newest_. Other threads read
 * newest_ and status_ under mutex_ and steer the loop through atomics and wake_. Callbacks run
 * under a mutex of their own, so they can be switched off for good. Stop has to come before
 * Finish.
 */
#include "platform/media/rtsp_worker.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <utility>

#include <QUrl>
#include <pthread.h>

#include "platform/core/outside_text.h"
#include "platform/media/frame_limit.h"
#include "platform/media/frame_planes.h"
#include "platform/media/keyframe_run.h"
#include "platform/media/libav_error.h"
#include "platform/media/libav_handles.h"
#include "platform/media/libav_log.h"
#include "platform/media/media_log.h"
#include "platform/media/parameter_sets.h"
#include "platform/media/reconnection.h"

namespace qb::media {

namespace {

// The longest a stop waits for the stream thread. Every wait of the libraries
// polls the interrupt callback at least every 100 ms; only a name lookup
// cannot be interrupted, and the thread is left to end on its own then.
constexpr auto kLongestStop = std::chrono::seconds(1);
// The coded pictures kept since the last keyframe: seconds of a 4K camera.
constexpr std::size_t kMaxRunBytes = std::size_t{64} << 20;
// Enough to learn a stream's size and layout, short beside the time-out.
constexpr std::int64_t kAnalyseMicroseconds = 2'000'000;

// The steady clock does not jump when the system time is set, so a deadline made from it stays
// valid.
std::int64_t SteadyMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The login inside the address, percent-encoded, as libavformat reads it:
// the libraries take no user name or password of their own for RTSP.
std::string UrlWithLogin(const std::string& url, const AttemptLogin& login) {
    // User "a b" with password "p@x" puts "a%20b:p%40x@" right after "://". Without the encoding,
    // the '@' or a ':' of a password could be taken for the end of a part of the address.
    const std::size_t scheme = url.find("://");
    if (login.source == LoginSource::None || scheme == std::string::npos)
        return url;
    const QByteArray user = QUrl::toPercentEncoding(login.login.user);
    const QByteArray password = QUrl::toPercentEncoding(login.login.password);
    return url.substr(0, scheme + 3) + user.toStdString() + ':' + password.toStdString() + '@' +
           url.substr(scheme + 3);
}

// For a codec without a value here, Attempt and Play skip the look into parameter sets; the size
// found by the analysis and the decoder's max_pixels still bound the picture.
std::optional<VideoCoding> CodingOf(AVCodecID codec) {
    switch (codec) {
    case AV_CODEC_ID_H264:
        return VideoCoding::H264;
    case AV_CODEC_ID_HEVC:
        return VideoCoding::H265;
    default:
        return std::nullopt;
    }
}

QString TooLargeText(PixelSize size) {
    return QStringLiteral("The camera announced pictures of %1 x %2 pixels, more than the %3 "
                          "million allowed; they are neither decoded, shown nor saved.")
        .arg(size.width)
        .arg(size.height)
        .arg(kMaxFramePixels / 1'000'000);
}

} // namespace

// All state of the stream, owned jointly by the RtspWorker and its thread. That lets the thread go
// on using it after the worker is gone, when a stop took too long and the thread was detached.
class RtspWorker::Engine {
public:
    Engine(StreamConfig config, StreamCallbacks callbacks, DecodeMode mode)
        : config_(std::move(config)), callbacks_(std::move(callbacks)), mode_(mode) {}

    void Run();
    void Stop();
    // Whether the thread ended within `wait`; if not, no callback runs any more.
    bool Finish(std::chrono::milliseconds wait);

    void RetryNow();
    // Takes effect with the next packet, when Play reads the mode again.
    void SetDecodeMode(DecodeMode mode) { mode_ = mode; }
    std::uint64_t RequestPicture();
    std::shared_ptr<const PlanarFrame> WaitForPicture(std::uint64_t sequence,
                                                      std::chrono::milliseconds wait);
    std::shared_ptr<const PlanarFrame> NewestFrame() const;
    StreamStatus Status() const;

    // These three counters run on across reconnections, so a sequence number taken from frames
    // does not repeat within one engine.
    std::atomic<std::uint64_t> frames{0};
    std::atomic<std::uint64_t> decoded{0};
    std::atomic<std::uint64_t> skipped{0};

private:
    // How one attempt ended. A frames count above 0 makes Run go back to the shortest wait, even
    // if the attempt then failed.
    struct Outcome {
        std::uint64_t frames = 0;
        int status = 0;
        QString error;
    };
    // What one connection has seen, for its log lines.
    struct Connection {
        std::uint64_t skipped = 0;
    };

    // Static because libavformat takes a plain C function; the engine comes back through the
    // opaque pointer.
    static int OnInterrupt(void* engine);
    // The deadline is a point in time, not a span, so it has to be set anew before each step that
    // may block.
    void Arm() { deadlineMs_ = SteadyMs() + config_.timeoutMs; }
    Outcome Attempt(const AttemptLogin& login);
    libav::Input Open(const AttemptLogin& login, Outcome& outcome);
    void Play(AVFormatContext& input, int video, std::optional<VideoCoding> coding,
              AVCodecContext& codec, Outcome& outcome);
    bool Decode(AVCodecContext& codec, KeyframeRun& run, AVFrame& frame, AVFrame& newest,
                Connection& connection);
    void Publish(const AVFrame& picture, std::uint64_t sequence, Connection& connection);
    void Skip(int averror, Connection& connection);
    void Fail(int averror, Outcome& outcome) const;
    void Refuse(PixelSize size, Outcome& outcome) const;

    void PublishStatus(const StreamStatus& status);
    void PublishPlaying();
    bool WaitSeconds(int seconds);
    AttemptLogin AskLogin();
    void Notify(const std::function<void()>& callback);
    QString Name() const {
        return config_.name.isEmpty() ? core::MaskUrlPassword(QString::fromStdString(config_.url))
                                      : config_.name;
    }

    // Constant after construction, so any thread may read the configuration and the callbacks
    // without a lock.
    const StreamConfig config_;
    const StreamCallbacks callbacks_;
    std::atomic<DecodeMode> mode_;
    std::atomic<bool> stopping_{false};
    std::atomic<std::int64_t> deadlineMs_{0};
    // Set by OnInterrupt, read by Fail: the library's error code alone would not tell a time-out
    // from a stop.
    std::atomic<bool> timedOut_{false};
    std::atomic<std::uint64_t> requested_{0}; // the sequence a picture is asked of; 0 for none

    // Guards kick_, finished_, newest_ and status_. stopping_ and requested_ are atomic for
    // readers without the lock, but are changed under it so that waits and the newest picture stay
    // in step with them.
    mutable std::mutex mutex_;
    std::condition_variable wake_;     // stop, retry, the end of the thread
    std::condition_variable pictured_; // a new picture
    bool kick_ = false;
    bool finished_ = false;
    std::shared_ptr<PlanarFrame> newest_;
    StreamStatus status_;

    std::mutex callbackMutex_; // held while a callback runs
    // Goes from false to true once, in Finish, and is not set back.
    bool callbacksOff_ = false;

    // Stream thread only.
    FramePlanes planes_;
    std::shared_ptr<PlanarFrame> spare_; // a picture nobody holds any more, for the next
    Reconnection reconnection_;
};

void RtspWorker::Engine::Run() {
    // A name to tell the stream threads apart in top, perf and the benchmarks.
    pthread_setname_np(pthread_self(), "qb-rtsp");
    RouteLibavLog();
    std::uint64_t attempts = 0;
    while (!stopping_) {
        {
            // Clears a retry that this attempt already answers. One that arrives during the
            // attempt stays set and ends the first wait after it at once.
            std::lock_guard lock(mutex_);
            kick_ = false;
        }
        StreamStatus status;
        status.attempt = ++attempts;
        status.login = AskLogin();
        PublishStatus(status);

        const Outcome outcome = Attempt(status.login);
        if (stopping_)
            break;
        // Has to come before NextDelay and LogFailure. Attempts without frames wait 1, 2, 4, 8,
        // 16, then 30 s; after one that brought frames the wait is 1 s again and even the same
        // failure is logged anew.
        if (outcome.frames > 0)
            reconnection_.BroughtFrames();
        status.phase = StreamStatus::Phase::Waiting;
        status.httpStatus = outcome.status;
        status.error = outcome.error;
        const int delay = reconnection_.NextDelay();
        reconnection_.LogFailure(Name(), outcome.error, delay);
        // Waiting in steps of one second lets the status count down: a delay of 4 publishes 4, 3,
        // 2, 1. A retry or a stop ends the countdown.
        for (int remaining = delay; remaining > 0 && !stopping_; --remaining) {
            status.retryInSeconds = remaining;
            PublishStatus(status);
            if (!WaitSeconds(1))
                break;
        }
    }
    {
        // The last thing the loop does with shared state. Finish takes it as the sign that joining
        // the thread will not block for long.
        std::lock_guard lock(mutex_);
        finished_ = true;
    }
    wake_.notify_all();
}

void RtspWorker::Engine::Stop() {
    {
        // Set under the lock, so that a thread which has just tested its condition cannot fall
        // asleep and miss the notification. A blocking library call sees the flag through
        // OnInterrupt instead.
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    pictured_.notify_all();
}

bool RtspWorker::Engine::Finish(std::chrono::milliseconds wait) {
    {
        std::unique_lock lock(mutex_);
        if (wake_.wait_for(lock, wait, [this] { return finished_; }))
            return true;
    }
    // Taking this mutex waits for a callback in progress to return. From then on Notify and
    // AskLogin find callbacksOff_ set and call nothing, so the callbacks' owner may go away.
    std::lock_guard lock(callbackMutex_);
    callbacksOff_ = true;
    return false;
}

void RtspWorker::Engine::RetryNow() {
    {
        std::lock_guard lock(mutex_);
        kick_ = true;
    }
    wake_.notify_all();
}

std::uint64_t RtspWorker::Engine::RequestPicture() {
    // The picture wanted is the latest one received: with 120 received, 120 is asked for. At least
    // 1, because 0 in requested_ means no request; before the first packet this asks for the first
    // picture.
    const std::uint64_t wanted = std::max<std::uint64_t>(frames.load(), 1);
    {
        std::lock_guard lock(mutex_);
        // A picture that new is there already, so nothing is left for the stream thread to decode.
        if (newest_ && newest_->sequence >= wanted)
            return wanted;
        // The larger number wins, so a request cannot lower one that is still open. The stream
        // thread takes it up when the next packet arrives.
        requested_ = std::max(requested_.load(), wanted);
    }
    return wanted;
}

std::shared_ptr<const PlanarFrame>
RtspWorker::Engine::WaitForPicture(std::uint64_t sequence, std::chrono::milliseconds wait) {
    std::unique_lock lock(mutex_);
    // A time-out or a stop also ends the wait. The result may then be an older picture, or null if
    // there was none yet; its sequence tells which.
    pictured_.wait_for(
        lock, wait, [&] { return stopping_.load() || (newest_ && newest_->sequence >= sequence); });
    return newest_;
}

std::shared_ptr<const PlanarFrame> RtspWorker::Engine::NewestFrame() const {
    std::lock_guard lock(mutex_);
    return newest_;
}

StreamStatus RtspWorker::Engine::Status() const {
    std::lock_guard lock(mutex_);
    return status_;
}

// libavformat polls this during blocking calls, and a nonzero result makes the call give up. The
// stop is tested first, so that it is not recorded as a time-out.
int RtspWorker::Engine::OnInterrupt(void* engine) {
    auto& e = *static_cast<Engine*>(engine);
    if (e.stopping_)
        return 1;
    if (SteadyMs() <= e.deadlineMs_)
        return 0;
    e.timedOut_ = true;
    return 1;
}

RtspWorker::Engine::Outcome RtspWorker::Engine::Attempt(const AttemptLogin& login) {
    Outcome outcome;
    // Otherwise a time-out of the attempt before would give its text to a different failure of
    // this one.
    timedOut_ = false;
    Arm();
    const libav::Input input = Open(login, outcome);
    if (!input)
        return outcome;

    const int video = av_find_best_stream(input.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (video < 0) {
        outcome.error = QStringLiteral("The camera's stream carries no video.");
        return outcome;
    }
    // Tells the demuxer to drop packets of the other streams; Play still checks the index of what
    // it reads.
    for (unsigned i = 0; i < input->nb_streams; ++i) {
        if (static_cast<int>(i) != video)
            input->streams[i]->discard = AVDISCARD_ALL;
    }
    const AVCodecParameters& parameters = *input->streams[video]->codecpar;
    // The size the camera announces is checked before anything decodes: first
    // in the description's parameter sets, then as the stream's analysis
    // finds it (its decoders bounded too).
    const std::optional<VideoCoding> coding = CodingOf(parameters.codec_id);
    if (coding) {
        const auto announced =
            AnnouncedPictureSize(*coding, parameters.extradata,
                                 static_cast<std::size_t>(std::max(parameters.extradata_size, 0)));
        if (announced && !WithinFrameLimit(*announced)) {
            Refuse(*announced, outcome);
            return outcome;
        }
    }
    // Gives the analysis the full time-out rather than what opening the connection left of it.
    Arm();
    libav::StreamOptions analysis(input->nb_streams, "max_pixels", kMaxFramePixels);
    if (const int rc = avformat_find_stream_info(input.get(), analysis.Get()); rc < 0) {
        Fail(rc, outcome);
        return outcome;
    }
    // A width or height of 0 means the analysis found no size. That is no failure: Play checks the
    // sizes announced with keyframes, and the decoder has its own limit.
    if (parameters.width > 0 && parameters.height > 0 &&
        !WithinFrameLimit({parameters.width, parameters.height})) {
        Refuse({parameters.width, parameters.height}, outcome);
        return outcome;
    }

    const AVCodec* decoder = avcodec_find_decoder(parameters.codec_id);
    if (decoder == nullptr) {
        outcome.error = QStringLiteral("The camera sends %1 video, which this system's FFmpeg "
                                       "libraries cannot decode.")
                            .arg(QString::fromUtf8(avcodec_get_name(parameters.codec_id)));
        return outcome;
    }
    const libav::Codec codec(avcodec_alloc_context3(decoder));
    if (!codec || avcodec_parameters_to_context(codec.get(), &parameters) < 0) {
        outcome.error = QStringLiteral("The video decoder could not be set up.");
        return outcome;
    }
    // Like the thread count below, this has to be set before avcodec_open2, which configures the
    // decoder from the context.
    codec->max_pixels = kMaxFramePixels;
    // One thread: no frames held back for others, so the newest picture is the
    // newest received, and a camera costs one core at most.
    codec->thread_count = 1;
    if (const int rc = avcodec_open2(codec.get(), decoder, nullptr); rc < 0) {
        outcome.error =
            QStringLiteral("The video decoder could not be opened: ") + DescribeRtspError(rc).text;
        return outcome;
    }
    Play(*input, video, coding, *codec, outcome);
    return outcome;
}

libav::Input RtspWorker::Engine::Open(const AttemptLogin& login, Outcome& outcome) {
    AVFormatContext* context = avformat_alloc_context();
    if (context == nullptr) {
        outcome.error = QStringLiteral("The video library could not be set up.");
        return {};
    }
    // Installed before the open, because connecting already blocks and has to obey the deadline
    // and a stop.
    context->interrupt_callback = {&Engine::OnInterrupt, this};
    context->max_analyze_duration = kAnalyseMicroseconds;
    libav::Options options;
    // Carries the media inside the RTSP connection. The whitelist below names no UDP, so the other
    // transports would have nothing to run over.
    options.Set("rtsp_transport", "tcp");
    options.Set("allowed_media_types", "video");
    options.Set("user_agent", "Quillbeam");
    // RTSP over its own TCP connection and nothing else: a camera's answer
    // cannot lead the library to a file or another protocol.
    options.Set("protocol_whitelist", "rtsp,tcp");
    std::string url = UrlWithLogin(config_.url, login);
    const int rc = avformat_open_input(&context, url.c_str(), nullptr, options.Get());
    std::fill(url.begin(), url.end(), '\0'); // the password lives no longer than needed
    if (rc < 0) {
        // The library has freed the context.
        Fail(rc, outcome);
        // The library's message may quote the address, which has the password in it, and this text
        // goes to the status and the log.
        outcome.error = core::WithoutSecret(outcome.error, login.login.password);
        return {};
    }
    // From here on the handle owns the context.
    return libav::Input(context);
}

// Reads packets until a stop, a read error, a refused size or a stall. Outside a stop, the reason
// for leaving is put in outcome.error, which Run then shows and logs.
void RtspWorker::Engine::Play(AVFormatContext& input, int video, std::optional<VideoCoding> coding,
                              AVCodecContext& codec, Outcome& outcome) {
    const libav::Packet packet(av_packet_alloc());
    const libav::Frame frame(av_frame_alloc());
    const libav::Frame newest(av_frame_alloc());
    if (!packet || !frame || !newest) {
        outcome.error = QStringLiteral("The video library could not be set up.");
        return;
    }
    KeyframeRun run(kMaxRunBytes);
    Connection connection;
    const auto limit = std::chrono::milliseconds(config_.timeoutMs);
    auto lastProgress = std::chrono::steady_clock::now();
    while (!stopping_) {
        // Armed for each read, so the time-out measures silence between packets and not the length
        // of the connection.
        Arm();
        if (const int rc = av_read_frame(&input, packet.get()); rc < 0) {
            Fail(rc, outcome);
            break;
        }
        if (packet->stream_index != video) {
            av_packet_unref(packet.get());
            continue;
        }
        // Numbers the packet over the whole life of the engine, while outcome.frames below counts
        // this connection alone. A packet counts as received whether or not it decodes.
        const std::uint64_t sequence = ++frames;
        // The status turns to Playing with the first packet, before anything is decoded, since in
        // OnRequest mode there may be no decoding for a long time.
        if (++outcome.frames == 1)
            PublishPlaying();
        const auto now = std::chrono::steady_clock::now();
        if ((packet->flags & AV_PKT_FLAG_KEY) != 0) {
            lastProgress = now;
            // A camera may announce a new size in the stream, with a keyframe.
            if (coding) {
                const auto announced = AnnouncedPictureSize(
                    *coding, packet->data, static_cast<std::size_t>(std::max(packet->size, 0)));
                if (announced && !WithinFrameLimit(*announced)) {
                    Refuse(*announced, outcome);
                    break;
                }
            }
        }
        // Kept even when nothing is decoded now: a later request can be met only with the pictures
        // that its picture builds on, back to the keyframe.
        run.Push(*packet, sequence);
        // Read once, so that the branches below agree even if another thread changes the mode
        // meanwhile.
        const DecodeMode mode = mode_;
        // In OnRequest mode a packet is decoded only while a request is open. Publish signals
        // frameArrived for a picture it stores, so the branch below signals just for packets that
        // gave none.
        if ((mode == DecodeMode::EveryPicture || requested_ != 0) &&
            Decode(codec, run, *frame, *newest, connection))
            lastProgress = now;
        else if (mode == DecodeMode::OnRequest)
            Notify(callbacks_.frameArrived); // the clock of a camera nobody looks at
        // Pictures that never decode count as a stall only while they are wanted.
        if (mode == DecodeMode::OnRequest && requested_ == 0) {
            lastProgress = now;
        } else if (now - lastProgress > limit) {
            outcome.error = QStringLiteral("The camera sent no picture that decodes for %1 s.")
                                .arg((config_.timeoutMs + 999) / 1000);
            break;
        }
    }
    // Skip has logged the first one already; a total is worth a line only from the second on.
    if (connection.skipped > 1) {
        qCWarning(lcMedia).noquote()
            << QStringLiteral("%1: %2 pictures that did not decode were skipped.")
                   .arg(Name())
                   .arg(connection.skipped);
    }
}

// Feeds the decoder what the run still has for it and publishes the last good picture that comes
// out. False means that none did, because the run cannot be decoded yet or its pictures were
// skipped.
bool RtspWorker::Engine::Decode(AVCodecContext& codec, KeyframeRun& run, AVFrame& frame,
                                AVFrame& newest, Connection& connection) {
    if (!run.Decodable())
        return false;
    // Drops the reference pictures and pending output of what was fed earlier, which do not belong
    // to the packets that follow.
    if (run.DecoderStale())
        avcodec_flush_buffers(&codec);
    bool got = false;
    std::uint64_t sequence = 0;
    // Only the last picture of the run is converted: the one asked for.
    while (const KeyframeRun::Entry* entry = run.NextToFeed()) {
        // A packet the decoder refuses costs that packet alone; the loop goes on with the next
        // entry.
        if (const int rc = avcodec_send_packet(&codec, entry->packet.get()); rc < 0) {
            Skip(rc, connection);
            continue;
        }
        int rc = 0;
        // One packet may release no picture, one or several. Taking them all out before the next
        // send keeps the decoder ready to accept input.
        while ((rc = avcodec_receive_frame(&codec, &frame)) == 0) {
            ++decoded;
            // The decoder can return a damaged picture without an error code. It counts in decoded
            // and in skipped, and does not replace the last good one.
            if ((frame.flags & AV_FRAME_FLAG_CORRUPT) != 0 || frame.decode_error_flags != 0) {
                Skip(AVERROR_INVALIDDATA, connection);
                av_frame_unref(&frame);
                continue;
            }
            // av_frame_move_ref overwrites its target without releasing it, so the older picture
            // has to be let go first or its buffers would leak.
            av_frame_unref(&newest);
            av_frame_move_ref(&newest, &frame);
            // A decoder may hold pictures back or reorder them, so this one need not belong to the
            // packet just sent; its pts leads to the right number.
            sequence = run.SequenceOf(newest.pts);
            got = true;
        }
        // EAGAIN means the decoder wants more input and EOF that it is drained, the two normal
        // ends of the loop above.
        if (rc != AVERROR(EAGAIN) && rc != AVERROR_EOF)
            Skip(rc, connection);
    }
    if (got)
        Publish(newest, sequence, connection);
    return got;
}

void RtspWorker::Engine::Publish(const AVFrame& picture, std::uint64_t sequence,
                                 Connection& connection) {
    // The decoder is bounded by the same limit; this only keeps the promise
    // whatever the decoder does.
    if (!WithinFrameLimit({picture.width, picture.height})) {
        Skip(AVERROR_INVALIDDATA, connection);
        return;
    }
    // Reusing the spare picture saves allocating large planes for each picture. Moving from spare_
    // leaves it null, so one buffer is not handed out twice.
    std::shared_ptr<PlanarFrame> frame =
        spare_ ? std::move(spare_) : std::make_shared<PlanarFrame>();
    // Converts before mutex_ is taken, so readers of the newest picture do not wait for the pixel
    // work. On failure the buffer goes back to spare_ and newest_ stays as it was.
    if (!planes_.Convert(picture, frame->planes)) {
        Skip(AVERROR_INVALIDDATA, connection);
        spare_ = std::move(frame);
        return;
    }
    frame->sequence = sequence;
    std::shared_ptr<PlanarFrame> previous;
    {
        std::lock_guard lock(mutex_);
        previous = std::exchange(newest_, std::move(frame));
        // A request for 120 stays open after picture 119 and is closed by 120 or any later one.
        // Doing this under the lock of the exchange keeps RequestPicture from seeing one change
        // without the other.
        if (requested_ != 0 && sequence >= requested_)
            requested_ = 0;
    }
    pictured_.notify_all();
    // Once out of the slot nobody can take the previous picture any more; if
    // no one holds it still, its buffer takes the next.
    if (previous && previous.use_count() == 1)
        spare_ = std::move(previous);
    // Called with mutex_ released, so the callback may ask for the newest picture or the status.
    Notify(callbacks_.frameArrived);
}

void RtspWorker::Engine::Skip(int averror, Connection& connection) {
    ++skipped;
    // The first skip of a connection is logged with its cause; the others are only counted, for
    // the total Play logs at its end.
    if (connection.skipped++ > 0)
        return;
    qCWarning(lcMedia).noquote()
        << QStringLiteral("%1: a picture did not decode (%2); such pictures are skipped.")
               .arg(Name(), DescribeRtspError(averror).text);
}

// Turns a library error into the attempt's outcome. A stop leaves it empty, as it is no failure,
// and a time-out gets its own text, since the code then says merely that the call was interrupted.
void RtspWorker::Engine::Fail(int averror, Outcome& outcome) const {
    if (stopping_)
        return;
    if (timedOut_) {
        // Rounds up to whole seconds: 1500 ms gives 2499 / 1000 = 2, and 1000 ms gives 1.
        outcome.error = QStringLiteral("The camera sent nothing for %1 s.")
                            .arg((config_.timeoutMs + 999) / 1000);
        return;
    }
    const RtspFailure failure = DescribeRtspError(averror);
    outcome.status = failure.status;
    outcome.error = failure.text;
}

void RtspWorker::Engine::Refuse(PixelSize size, Outcome& outcome) const {
    // A failure like any other: shown while waiting, logged once however
    // often the camera is asked again.
    outcome.error = TooLargeText(size);
}

void RtspWorker::Engine::PublishStatus(const StreamStatus& status) {
    {
        // Released before the callback runs, because Status() takes the same mutex and a callback
        // is likely to call it.
        std::lock_guard lock(mutex_);
        status_ = status;
    }
    Notify(callbacks_.statusChanged);
}

void RtspWorker::Engine::PublishPlaying() {
    // Starts from the current status to keep the attempt's number and login. Only the stream
    // thread writes status_, so no change can slip in between this copy and the publishing below.
    StreamStatus playing = Status();
    reconnection_.LogPlaying(Name(), playing.attempt);
    playing.phase = StreamStatus::Phase::Playing;
    playing.error.clear();
    playing.notice.clear();
    playing.httpStatus = 0;
    playing.retryInSeconds = 0;
    PublishStatus(playing);
}

// True when the whole time has passed, false when a stop or a retry cut it short. Either may have
// come before the wait began; the condition is tested first, so it then returns at once.
bool RtspWorker::Engine::WaitSeconds(int seconds) {
    std::unique_lock lock(mutex_);
    const bool interrupted = wake_.wait_for(lock, std::chrono::seconds(seconds),
                                            [this] { return stopping_.load() || kick_; });
    // Uses up the retry, so that one call of RetryNow ends one wait.
    kick_ = false;
    return !interrupted;
}

AttemptLogin RtspWorker::Engine::AskLogin() {
    // The login callback obeys the same switch as the notifications: after Finish has given up, a
    // thread still running gets an empty login.
    std::lock_guard lock(callbackMutex_);
    return !callbacksOff_ && callbacks_.login ? callbacks_.login() : AttemptLogin{};
}

void RtspWorker::Engine::Notify(const std::function<void()>& callback) {
    // Held for the whole call, so Finish cannot return false while a callback is running. A
    // callback must therefore not destroy the worker: on this thread the destructor would wait for
    // itself.
    std::lock_guard lock(callbackMutex_);
    if (!callbacksOff_ && callback)
        callback();
}

RtspWorker::RtspWorker(StreamConfig config, StreamCallbacks callbacks, DecodeMode mode)
    : engine_(std::make_shared<Engine>(std::move(config), std::move(callbacks), mode)) {
    // The lambda holds its own shared_ptr, so the engine lives until Run returns even if the
    // worker is destroyed first.
    thread_ = std::thread([engine = engine_] { engine->Run(); });
}

// Waits at most kLongestStop for the thread to end, plus the time a callback still needs to
// return.
RtspWorker::~RtspWorker() {
    engine_->Stop();
    if (engine_->Finish(kLongestStop)) {
        thread_.join();
        return;
    }
    // Stuck where nothing can interrupt it (a name lookup): the thread holds
    // the engine and ends on its own, telling nobody.
    thread_.detach();
}

void RtspWorker::RetryNow() {
    engine_->RetryNow();
}

void RtspWorker::SetDecodeMode(DecodeMode mode) {
    engine_->SetDecodeMode(mode);
}

std::uint64_t RtspWorker::RequestPicture() {
    return engine_->RequestPicture();
}

std::shared_ptr<const PlanarFrame> RtspWorker::CurrentPicture(std::chrono::milliseconds wait) {
    // The request comes first and its number is what is waited for. In OnRequest mode nothing
    // would be decoded without it.
    return engine_->WaitForPicture(engine_->RequestPicture(), wait);
}

std::shared_ptr<const PlanarFrame> RtspWorker::NewestFrame() const {
    return engine_->NewestFrame();
}

StreamStatus RtspWorker::Status() const {
    return engine_->Status();
}

std::uint64_t RtspWorker::FramesReceived() const {
    // The counters are atomics, so reading them needs no lock and does not hold up the stream
    // thread.
    return engine_->frames;
}

std::uint64_t RtspWorker::PicturesDecoded() const {
    return engine_->decoded;
}

std::uint64_t RtspWorker::PicturesSkipped() const {
    return engine_->skipped;
}

} // namespace qb::media
