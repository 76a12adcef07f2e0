/*
 * Times full-size decodes to 32-bit BGRX and gives the mean CPU cost of one frame. The frames are
 * decoded in whole passes into one reused buffer, so each weighs the same in the mean.
 */
#pragma once
// The baseline of the stream benchmarks: TurboJPEG alone decoding frames.
#include <cstdint>
#include <vector>

#include <QByteArray>
#include <turbojpeg.h>

#include "bench/process_cpu.h"

namespace qb::bench {

// CPU seconds per full-size decode of these frames with TurboJPEG alone.
inline double BareDecodeSeconds(const std::vector<QByteArray>& frames) {
    // Without this, an empty list would spin for two seconds and then divide by zero decodes.
    if (frames.empty())
        return 0;
    tjhandle handle = tjInitDecompress();
    std::vector<unsigned char> pixels;
    std::uint64_t decodes = 0;
    const double start = CpuSeconds();
    // If 40 frames take 5 ms each, a pass costs 0.2 s and about ten passes, or 400 decodes, fill
    // the 2 s.
    while (CpuSeconds() - start < 2.0 || decodes < frames.size()) {
        for (const QByteArray& jpeg : frames) {
            const auto* data = reinterpret_cast<const unsigned char*>(jpeg.constData());
            int width = 0, height = 0, subsampling = 0, colorspace = 0;
            tjDecompressHeader3(handle, data, static_cast<unsigned long>(jpeg.size()), &width,
                                &height, &subsampling, &colorspace);
            pixels.resize(static_cast<std::size_t>(width) * height * 4);
            tjDecompress2(handle, data, static_cast<unsigned long>(jpeg.size()), pixels.data(),
                          width, width * 4, height, TJPF_BGRX, 0);
            ++decodes;
        }
    }
    const double seconds = (CpuSeconds() - start) / static_cast<double>(decodes);
    tjDestroy(handle);
    return seconds;
}

} // namespace qb::bench
