#include "platform/media/frame_planes.h"

#include <algorithm>
#include <cstring>

extern "C" {
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
}

namespace qb::media {

namespace {

constexpr int kBlock = 32;

// Limited range (luma 16-235, chroma 16-240) to full range: x 255/219 and
// x 255/224 in 8-bit fixed point, written as d + d * k / 256 so that every
// step fits 16 bits. Blocks of a fixed length, so that the compiler
// vectorises them, once for AVX2 and once for any x86-64 (the loader picks).
inline std::uint8_t StretchLumaSample(int y) {
    const int d = y - 16;
    return static_cast<std::uint8_t>(std::clamp(d + ((d * 42 + 128) >> 8), 0, 255));
}

inline std::uint8_t StretchChromaSample(int c) {
    const int d = c - 128;
    return static_cast<std::uint8_t>(std::clamp(d + ((d * 35 + 128) >> 8) + 128, 0, 255));
}

[[gnu::target_clones("avx2", "default")]] void
StretchLuma(const std::uint8_t* __restrict in, std::uint8_t* __restrict out, int count) {
    int i = 0;
    for (; i + kBlock <= count; i += kBlock)
        for (int j = 0; j < kBlock; ++j)
            out[i + j] = StretchLumaSample(in[i + j]);
    for (; i < count; ++i)
        out[i] = StretchLumaSample(in[i]);
}

[[gnu::target_clones("avx2", "default")]] void
StretchChroma(const std::uint8_t* __restrict in, std::uint8_t* __restrict out, int count) {
    int i = 0;
    for (; i + kBlock <= count; i += kBlock)
        for (int j = 0; j < kBlock; ++j)
            out[i + j] = StretchChromaSample(in[i + j]);
    for (; i < count; ++i)
        out[i] = StretchChromaSample(in[i]);
}

// The scaler wants the range apart from the layout: its "J" layouts are
// the plain ones at full range.
AVPixelFormat WithoutRange(AVPixelFormat format) {
    switch (format) {
    case AV_PIX_FMT_YUVJ420P:
        return AV_PIX_FMT_YUV420P;
    case AV_PIX_FMT_YUVJ422P:
        return AV_PIX_FMT_YUV422P;
    case AV_PIX_FMT_YUVJ444P:
        return AV_PIX_FMT_YUV444P;
    case AV_PIX_FMT_YUVJ440P:
        return AV_PIX_FMT_YUV440P;
    case AV_PIX_FMT_YUVJ411P:
        return AV_PIX_FMT_YUV411P;
    default:
        return format;
    }
}

bool IsFullRange(const AVFrame& frame) {
    const auto format = static_cast<AVPixelFormat>(frame.format);
    return frame.color_range == AVCOL_RANGE_JPEG || WithoutRange(format) != format;
}

bool IsGrey(int format) {
    const AVPixFmtDescriptor* layout = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(format));
    return layout != nullptr && layout->nb_components == 1;
}

// Sizes the planes for a picture and points them into the buffer.
void Layout(PixelSize size, YcbcrPlanes& planes) {
    const int width = (size.width + 1) & ~1;
    const int height = (size.height + 1) & ~1;
    planes.size = size;
    planes.count = 3;
    planes.planeSize = {PixelSize{width, height}, PixelSize{width / 2, height / 2},
                        PixelSize{width / 2, height / 2}};
    const std::size_t luma = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    const std::size_t total = luma + luma / 2;
    // Grows only: the same buffer serves every picture of a stream.
    if (planes.buffer.size() < total)
        planes.buffer.resize(total);
    planes.stride = {width, width / 2, width / 2};
    planes.data = {planes.buffer.data(), planes.buffer.data() + luma,
                   planes.buffer.data() + luma + luma / 4};
}

// An odd picture side leaves a last column or row of luma that no pixel
// fills: it repeats its neighbour, as a JPEG's padding does.
void PadOddSides(YcbcrPlanes& planes) {
    const PixelSize picture = planes.size;
    const PixelSize luma = planes.planeSize[0];
    std::uint8_t* y = planes.data[0];
    if (picture.width < luma.width)
        for (int row = 0; row < picture.height; ++row)
            y[row * planes.stride[0] + picture.width] =
                y[row * planes.stride[0] + picture.width - 1];
    if (picture.height < luma.height)
        std::memcpy(y + picture.height * planes.stride[0],
                    y + (picture.height - 1) * planes.stride[0],
                    static_cast<std::size_t>(luma.width));
}

void CopyPlanar420(const AVFrame& frame, YcbcrPlanes& planes) {
    const bool full = IsFullRange(frame);
    const PixelSize chroma{(frame.width + 1) / 2, (frame.height + 1) / 2};
    for (int c = 0; c < 3; ++c) {
        const int width = c == 0 ? frame.width : chroma.width;
        const int height = c == 0 ? frame.height : chroma.height;
        for (int row = 0; row < height; ++row) {
            const std::uint8_t* in =
                frame.data[c] + static_cast<std::ptrdiff_t>(row) * frame.linesize[c];
            std::uint8_t* out =
                planes.data[c] + static_cast<std::ptrdiff_t>(row) * planes.stride[c];
            if (full)
                std::memcpy(out, in, static_cast<std::size_t>(width));
            else if (c == 0)
                StretchLuma(in, out, width);
            else
                StretchChroma(in, out, width);
        }
    }
}

} // namespace

bool FramePlanes::PrepareScaler(const AVFrame& frame) {
    const ScalerInput input{frame.width, frame.height, frame.format, IsFullRange(frame)};
    if (scaler_ && input == scalerInput_)
        return true;
    // The ranges are set before the scaler is made: its shortcut for pictures
    // of the same size is taken only when they are equal, and ignores them.
    scaler_.reset(sws_alloc_context());
    if (!scaler_)
        return false;
    SwsContext* s = scaler_.get();
    av_opt_set_int(s, "srcw", frame.width, 0);
    av_opt_set_int(s, "srch", frame.height, 0);
    av_opt_set_pixel_fmt(s, "src_format", WithoutRange(static_cast<AVPixelFormat>(frame.format)),
                         0);
    av_opt_set_int(s, "src_range", input.fullRange ? 1 : 0, 0);
    av_opt_set_int(s, "dstw", frame.width, 0);
    av_opt_set_int(s, "dsth", frame.height, 0);
    av_opt_set_pixel_fmt(s, "dst_format", AV_PIX_FMT_YUV420P, 0);
    av_opt_set_int(s, "dst_range", 1, 0);
    av_opt_set_int(s, "sws_flags", SWS_BILINEAR, 0);
    if (sws_init_context(s, nullptr, nullptr) < 0) {
        scaler_.reset();
        return false;
    }
    scalerInput_ = input;
    return true;
}

bool FramePlanes::Convert(const AVFrame& frame, YcbcrPlanes& planes) {
    if (frame.width <= 0 || frame.height <= 0)
        return false;
    Layout({frame.width, frame.height}, planes);
    if (frame.format == AV_PIX_FMT_YUV420P || frame.format == AV_PIX_FMT_YUVJ420P) {
        CopyPlanar420(frame, planes);
        PadOddSides(planes);
        return true;
    }
    // Any other layout (4:2:2, 4:4:4, grey, more than 8 bits): the scaler
    // resamples the chroma and stretches the range in one pass.
    if (!PrepareScaler(frame))
        return false;
    std::uint8_t* out[4] = {planes.data[0], planes.data[1], planes.data[2], nullptr};
    const int strides[4] = {planes.stride[0], planes.stride[1], planes.stride[2], 0};
    if (sws_scale(scaler_.get(), frame.data, frame.linesize, 0, frame.height, out, strides) <= 0)
        return false;
    // The scaler takes grey as it is; its range is stretched here.
    if (IsGrey(frame.format) && !IsFullRange(frame)) {
        for (int row = 0; row < frame.height; ++row) {
            std::uint8_t* y = planes.data[0] + static_cast<std::ptrdiff_t>(row) * planes.stride[0];
            for (int x = 0; x < frame.width; ++x)
                y[x] = StretchLumaSample(y[x]);
        }
    }
    PadOddSides(planes);
    return true;
}

} // namespace qb::media
