#pragma once
// The baseline of the stream benchmarks: TurboJPEG alone decoding frames.
#include <cstdint>
#include <vector>

#include <QByteArray>
#include <turbojpeg.h>

#include "bench/process_cpu.h"
#include "platform/media/jpeg_decoder.h"

namespace qb::bench {

// CPU seconds per call of `decode` on each of these frames, over at least 2 s.
template <typename Decode>
double SecondsPerDecode(const std::vector<QByteArray>& frames, Decode decode) {
    if (frames.empty())
        return 0;
    std::uint64_t decodes = 0;
    const double start = CpuSeconds();
    while (CpuSeconds() - start < 2.0 || decodes < frames.size()) {
        for (const QByteArray& jpeg : frames) {
            decode(reinterpret_cast<const unsigned char*>(jpeg.constData()),
                   static_cast<std::size_t>(jpeg.size()));
            ++decodes;
        }
    }
    return (CpuSeconds() - start) / static_cast<double>(decodes);
}

// CPU seconds per full-size decode of these frames with TurboJPEG alone.
inline double BareDecodeSeconds(const std::vector<QByteArray>& frames) {
    tjhandle handle = tjInitDecompress();
    std::vector<unsigned char> pixels;
    const double seconds =
        SecondsPerDecode(frames, [&](const unsigned char* data, std::size_t size) {
            int width = 0, height = 0, subsampling = 0, colorspace = 0;
            tjDecompressHeader3(handle, data, static_cast<unsigned long>(size), &width, &height,
                                &subsampling, &colorspace);
            pixels.resize(static_cast<std::size_t>(width) * height * 4);
            tjDecompress2(handle, data, static_cast<unsigned long>(size), pixels.data(), width,
                          width * 4, height, TJPF_BGRX, 0);
        });
    tjDestroy(handle);
    return seconds;
}

// CPU seconds per decode of these frames as a live view of `area` device
// pixels decodes them, before anything is scaled or painted: to planes, at
// the scale it chooses.
inline double DisplayDecodeSeconds(const std::vector<QByteArray>& frames, media::PixelSize area) {
    media::JpegDecoder decoder;
    media::YcbcrPlanes planes;
    return SecondsPerDecode(frames, [&](const unsigned char* data, std::size_t size) {
        if (const auto image = decoder.ReadHeader(data, size))
            decoder.DecodeYcbcr(data, size, media::ChooseDisplayScale(*image, area), planes);
    });
}

} // namespace qb::bench
