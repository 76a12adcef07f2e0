#pragma once
// Owners of the FFmpeg libraries' handles, each released by its own function.
#include <cstdint>
#include <memory>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libswscale/swscale.h>
}

namespace qb::media::libav {

struct InputDeleter {
    void operator()(AVFormatContext* context) const { avformat_close_input(&context); }
};
struct CodecDeleter {
    void operator()(AVCodecContext* context) const { avcodec_free_context(&context); }
};
struct PacketDeleter {
    void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
struct FrameDeleter {
    void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
struct ScalerDeleter {
    void operator()(SwsContext* context) const { sws_freeContext(context); }
};

using Input = std::unique_ptr<AVFormatContext, InputDeleter>;
using Codec = std::unique_ptr<AVCodecContext, CodecDeleter>;
using Packet = std::unique_ptr<AVPacket, PacketDeleter>;
using Frame = std::unique_ptr<AVFrame, FrameDeleter>;
using Scaler = std::unique_ptr<SwsContext, ScalerDeleter>;

// An option set handed to the libraries, which take what they know out of it.
class Options {
public:
    Options() = default;
    ~Options() { av_dict_free(&dictionary_); }
    Options(const Options&) = delete;
    Options& operator=(const Options&) = delete;

    void Set(const char* key, const char* value) { av_dict_set(&dictionary_, key, value, 0); }
    void Set(const char* key, std::int64_t value) { av_dict_set_int(&dictionary_, key, value, 0); }
    AVDictionary** Get() { return &dictionary_; }

private:
    AVDictionary* dictionary_ = nullptr;
};

// One option set for each stream of an input, as avformat_find_stream_info
// takes them.
class StreamOptions {
public:
    explicit StreamOptions(unsigned count, const char* key, std::int64_t value) : sets_(count) {
        for (AVDictionary*& set : sets_)
            av_dict_set_int(&set, key, value, 0);
    }
    ~StreamOptions() {
        for (AVDictionary*& set : sets_)
            av_dict_free(&set);
    }
    StreamOptions(const StreamOptions&) = delete;
    StreamOptions& operator=(const StreamOptions&) = delete;

    AVDictionary** Get() { return sets_.data(); }

private:
    std::vector<AVDictionary*> sets_;
};

} // namespace qb::media::libav
