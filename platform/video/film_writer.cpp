/*
 * Turns JPEG stills into an H.264 stream in an MP4 file through FFmpeg's libraries. Each still is
 * decoded to YCbCr planes, copied or scaled into one reused frame and sent to the encoder, and the
 * packets that come out go to the muxer. Encoder, muxer and file are set up by the first still
 * that decodes, because its size becomes the film's. Begin comes first, then AddJpeg for each
 * still, then Finish once. A still's own trouble is just returned, while a failure of the film is
 * kept in failure_ and answers every later AddJpeg and Finish.
 */
#include "platform/video/film_writer.h"

#include <QFile>

#include "platform/media/frame_limit.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

namespace qb::video {
namespace {

struct CodecContextFree {
    void operator()(AVCodecContext* context) const { avcodec_free_context(&context); }
};
struct FrameFree {
    void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
struct PacketFree {
    void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
struct ScalerFree {
    void operator()(SwsContext* scaler) const { sws_freeContext(scaler); }
};
// Closes the file it writes, then frees the muxer.
struct OutputFree {
    void operator()(AVFormatContext* output) const {
        // pb is null until avio_open succeeds and again once Finish has closed it.
        // avformat_free_context leaves an open file alone, so a film given up halfway would leak
        // it without this.
        if (output->pb)
            avio_closep(&output->pb);
        avformat_free_context(output);
    }
};

QString AvText(int averror) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(averror, text, sizeof text);
    return QString::fromUtf8(text);
}

// The layout of decoded JPEG planes, from how the chroma planes are subsampled.
AVPixelFormat PlanesFormat(const media::YcbcrPlanes& planes) {
    if (planes.count == 1)
        return AV_PIX_FMT_GRAY8;
    // Rounded up, because chroma planes of odd-sized pictures are. A 4:2:0 still 5 wide has chroma
    // 3 wide: (5 + 3 - 1) / 3 = 2, where plain 5 / 3 would give 1 and pass for unsubsampled.
    const int across =
        (planes.planeSize[0].width + planes.planeSize[1].width - 1) / planes.planeSize[1].width;
    const int down =
        (planes.planeSize[0].height + planes.planeSize[1].height - 1) / planes.planeSize[1].height;
    if (across == 2 && down == 2)
        return AV_PIX_FMT_YUV420P;
    if (across == 2 && down == 1)
        return AV_PIX_FMT_YUV422P;
    if (across == 1 && down == 1)
        return AV_PIX_FMT_YUV444P;
    if (across == 1 && down == 2)
        return AV_PIX_FMT_YUV440P;
    if (across == 4 && down == 1)
        return AV_PIX_FMT_YUV411P;
    return AV_PIX_FMT_NONE;
}

} // namespace

// A non-null encoder is how AddJpeg and Finish tell that Open has run.
struct FilmWriter::Av {
    std::unique_ptr<AVFormatContext, OutputFree> output;
    std::unique_ptr<AVCodecContext, CodecContextFree> encoder;
    std::unique_ptr<AVFrame, FrameFree> frame;
    std::unique_ptr<AVPacket, PacketFree> packet;
    std::unique_ptr<SwsContext, ScalerFree> scaler;
    // Owned by output and freed with it, hence a bare pointer.
    AVStream* stream = nullptr;
    bool headerWritten = false;
};

// The log level is shared by the whole process, so it is lowered only from FFmpeg's default; a
// level chosen elsewhere stays.
FilmWriter::FilmWriter()
    : av_(std::make_unique<Av>()), decoder_(std::make_unique<media::JpegDecoder>()) {
    // The encoder's summary of every film is not for the user; its warnings are.
    if (av_log_get_level() == AV_LOG_INFO)
        av_log_set_level(AV_LOG_WARNING);
}

// Defined here because unique_ptr needs the complete Av to destroy it.
FilmWriter::~FilmWriter() = default;

// Clears neither frames_, failure_ nor the encoder, so one writer makes one film. The preset is
// kept as a pointer and must stay valid until the first still opens the encoder.
void FilmWriter::Begin(const QString& path, const FilmFormat& format) {
    path_ = path;
    format_ = format;
}

// Keeps the first failure, as later ones tend to be its consequences, and returns false so that
// callers can return it directly. An averror of 0 means FFmpeg has no text to add.
bool FilmWriter::Fail(const QString& what, int averror) {
    if (failure_.isEmpty())
        failure_ = averror ? QStringLiteral("%1: %2").arg(what, AvText(averror)) : what;
    return false;
}

// Answers with the kept failure, which is the earlier one if there was one, not necessarily
// `what`.
std::optional<QString> FilmWriter::Ended(const QString& what, int averror) {
    Fail(what, averror);
    return failure_;
}

bool FilmWriter::Open(media::PixelSize size) {
    // Clearing the lowest bit rounds down to even: 641 x 481 becomes 640 x 480. A side of 1
    // becomes 0 and ends the film, not just this still.
    size_ = {size.width & ~1, size.height & ~1};
    if (size_.width < 2 || size_.height < 2)
        return Fail(QStringLiteral("the first still is too small for a film"), 0);
    const AVCodec* codec = avcodec_find_encoder_by_name("libx264");
    if (!codec)
        return Fail(QStringLiteral("this system's libavcodec has no H.264 encoder (libx264)"), 0);

    AVFormatContext* output = nullptr;
    const QByteArray file = QFile::encodeName(path_);
    if (int rc = avformat_alloc_output_context2(&output, nullptr, "mp4", file.constData()); rc < 0)
        return Fail(QStringLiteral("cannot make an MP4 file"), rc);
    // Owned from here on, so every early return below still frees it.
    av_->output.reset(output);
    av_->encoder.reset(avcodec_alloc_context3(codec));
    av_->frame.reset(av_frame_alloc());
    av_->packet.reset(av_packet_alloc());
    av_->stream = avformat_new_stream(output, nullptr);
    if (!av_->encoder || !av_->frame || !av_->packet || !av_->stream)
        return Fail(QStringLiteral("out of memory"), 0);

    AVCodecContext* encoder = av_->encoder.get();
    encoder->width = size_.width;
    encoder->height = size_.height;
    encoder->pix_fmt = AV_PIX_FMT_YUV420P;
    // JPEG stills use the full range of values; the film says so rather than squeezing them.
    encoder->color_range = AVCOL_RANGE_JPEG;
    // One tick is one frame, so a pts is simply the picture's number: at 25 fps, pts 50 is shown
    // at 2 seconds.
    encoder->time_base = AVRational{1, format_.fps};
    encoder->framerate = AVRational{format_.fps, 1};
    encoder->thread_count = 0; // as many as the machine has, as the ffmpeg program uses
    // MP4 keeps the H.264 parameter sets in its header, not among the pictures. The flag must be
    // set before avcodec_open2, which then produces them for avcodec_parameters_from_context to
    // copy.
    if (output->oformat->flags & AVFMT_GLOBALHEADER)
        encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    av_opt_set(encoder->priv_data, "preset", format_.preset, 0);
    if (int rc = avcodec_open2(encoder, codec, nullptr); rc < 0)
        return Fail(QStringLiteral("cannot start the H.264 encoder"), rc);
    if (int rc = avcodec_parameters_from_context(av_->stream->codecpar, encoder); rc < 0)
        return Fail(QStringLiteral("cannot describe the film"), rc);
    // Only a wish: avformat_write_header may choose another time base, which is why Encode
    // rescales.
    av_->stream->time_base = encoder->time_base;
    av_->stream->avg_frame_rate = encoder->framerate;

    AVFrame* frame = av_->frame.get();
    frame->format = encoder->pix_fmt;
    frame->width = size_.width;
    frame->height = size_.height;
    frame->color_range = AVCOL_RANGE_JPEG;
    if (int rc = av_frame_get_buffer(frame, 0); rc < 0)
        return Fail(QStringLiteral("out of memory"), rc);

    // Opened after the encoder is ready, so a failure above creates no file.
    if (int rc = avio_open(&output->pb, file.constData(), AVIO_FLAG_WRITE); rc < 0)
        return Fail(QStringLiteral("cannot write %1").arg(path_), rc);
    if (int rc = avformat_write_header(output, nullptr); rc < 0)
        return Fail(QStringLiteral("cannot write %1").arg(path_), rc);
    av_->headerWritten = true;
    return true;
}

std::optional<QString> FilmWriter::AddJpeg(const std::uint8_t* jpeg, std::size_t size) {
    if (!failure_.isEmpty())
        return failure_;
    const auto header = decoder_->ReadHeader(jpeg, size);
    if (!header) {
        decoder_ = std::make_unique<media::JpegDecoder>();
        return QStringLiteral("not a JPEG picture");
    }
    // Checked on the header alone, before memory is taken for the planes.
    if (!media::WithinFrameLimit(*header))
        return QStringLiteral("%1 x %2 pixels, more than a film still may have")
            .arg(header->width)
            .arg(header->height);
    if (!decoder_->DecodeYcbcr(jpeg, size, *header, planes_, media::JpegDecoder::Quality::Exact)) {
        const QString why = QString::fromStdString(decoder_->LastError());
        decoder_ = std::make_unique<media::JpegDecoder>();
        return QStringLiteral("does not decode (%1)").arg(why);
    }
    const AVPixelFormat from = PlanesFormat(planes_);
    if (from == AV_PIX_FMT_NONE)
        return QStringLiteral("its colour planes have a layout films cannot take");
    // Comes after decoding and the layout check, so an unusable first file cannot fix the film's
    // size.
    if (!av_->encoder && !Open(*header))
        return failure_;

    AVFrame* frame = av_->frame.get();
    // The encoder may still hold the previous picture.
    if (int rc = av_frame_make_writable(frame); rc < 0)
        return Ended(QStringLiteral("out of memory"), rc);
    // The planes already match the frame, so they are copied without loss. An odd-sized still
    // never matches the even size_ and goes through the scaler.
    if (from == AV_PIX_FMT_YUV420P && planes_.size == size_) {
        for (int c = 0; c < 3; ++c) {
            av_image_copy_plane(frame->data[c], frame->linesize[c], planes_.data[c],
                                planes_.stride[c], planes_.planeSize[c].width,
                                planes_.planeSize[c].height);
        }
    } else {
        // Frees the previous scaler when it makes another.
        av_->scaler.reset(sws_getCachedContext(
            av_->scaler.release(), planes_.size.width, planes_.size.height, from, size_.width,
            size_.height, AV_PIX_FMT_YUV420P, SWS_BICUBIC, nullptr, nullptr, nullptr));
        // Returned without Fail, so only this still is skipped.
        if (!av_->scaler)
            return QStringLiteral("cannot be scaled to the film's size");
        // Full range in and out, as JPEG and the film both are.
        const int* coefficients = sws_getCoefficients(SWS_CS_ITU601);
        // Brightness 0, then contrast and saturation as 16.16 fixed point, where 1 << 16 is 1.0:
        // no change.
        sws_setColorspaceDetails(av_->scaler.get(), coefficients, 1, coefficients, 1, 0, 1 << 16,
                                 1 << 16);
        const std::uint8_t* source[4] = {planes_.data[0], planes_.data[1], planes_.data[2],
                                         nullptr};
        const int strides[4] = {planes_.stride[0], planes_.stride[1], planes_.stride[2], 0};
        sws_scale(av_->scaler.get(), source, strides, 0, planes_.size.height, frame->data,
                  frame->linesize);
    }
    // Counts encoded pictures only, so a skipped still leaves no gap in time.
    frame->pts = frames_;
    if (int rc = avcodec_send_frame(av_->encoder.get(), frame); rc < 0)
        return Ended(QStringLiteral("the encoder refused a picture"), rc);
    if (!Encode(false))
        return failure_;
    ++frames_;
    return std::nullopt;
}

// Writes every packet that is ready, which may be none, as the encoder holds pictures back. EAGAIN
// means it wants more input; the end of the stream is expected only when flushing. Emptying it
// after each picture leaves room for the next avcodec_send_frame.
bool FilmWriter::Encode(bool flush) {
    AVPacket* packet = av_->packet.get();
    for (;;) {
        const int rc = avcodec_receive_packet(av_->encoder.get(), packet);
        if (rc == AVERROR(EAGAIN) || (flush && rc == AVERROR_EOF))
            return true;
        if (rc < 0)
            return Fail(QStringLiteral("the encoder failed"), rc);
        // With 25 fps and a stream time base of 1/12800, pts 3 becomes 3 * 12800 / 25 = 1536.
        av_packet_rescale_ts(packet, av_->encoder->time_base, av_->stream->time_base);
        packet->stream_index = av_->stream->index;
        // Takes over the packet's data and leaves it blank, ready for the next round.
        if (int written = av_interleaved_write_frame(av_->output.get(), packet); written < 0)
            return Fail(QStringLiteral("cannot write %1").arg(path_), written);
    }
}

std::optional<QString> FilmWriter::Finish() {
    if (!failure_.isEmpty())
        return failure_;
    if (!av_->encoder)
        return QStringLiteral("no still could be read");
    // A null frame tells the encoder that no more pictures follow, so it releases those it held
    // back.
    if (int rc = avcodec_send_frame(av_->encoder.get(), nullptr); rc < 0)
        return Ended(QStringLiteral("the encoder failed"), rc);
    if (!Encode(true))
        return failure_;
    // Writes the MP4 index, without which players cannot read the film; it needs all packets
    // written first.
    if (int rc = av_write_trailer(av_->output.get()); rc < 0)
        return Ended(QStringLiteral("cannot complete %1").arg(path_), rc);
    // Closing flushes the last buffered bytes, so a full disk may show only here. It also nulls
    // pb, which keeps OutputFree from closing it again.
    if (int rc = avio_closep(&av_->output->pb); rc < 0)
        return Ended(QStringLiteral("cannot complete %1").arg(path_), rc);
    return std::nullopt;
}

} // namespace qb::video
