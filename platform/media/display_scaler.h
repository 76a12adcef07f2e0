#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "platform/media/jpeg_decoder.h"

namespace qb::media {

// Turns a decoded picture's luma and chroma planes into B,G,R,X pixels of any
// size in one pass: each plane is scaled straight to the output size (which
// also upsamples the chroma) and converted row by row, so that no full-size
// picture is written and read again. Its tables and row buffers are kept while
// the sizes stay the same: no allocation per frame. One per thread.
class DisplayScaler {
public:
    enum class Filter { Bilinear, Nearest };
    // The code that does the work: the processor's vector instructions, or
    // plain C++. All give the same pixels.
    enum class Kernel { Avx2, Ssse3, Portable };
    static bool Supported(Kernel kernel);

    // The fastest kernel this processor has.
    DisplayScaler();
    // This kernel, or the portable one where the processor lacks it.
    explicit DisplayScaler(Kernel kernel);

    // Writes planes.size scaled to `out` into rows of `bytesPerLine` bytes.
    void Scale(const YcbcrPlanes& planes, PixelSize out, Filter filter, std::uint8_t* bgrx,
               int bytesPerLine);
    // Writes only the rows [first, first + count) of that picture (clipped to
    // it); `bgrx` is where row `first` goes. The same pixels as scale() gives.
    void ScaleRows(const YcbcrPlanes& planes, PixelSize out, Filter filter, int first, int count,
                   std::uint8_t* bgrx, int bytesPerLine);
    Kernel ActiveKernel() const { return kernel_; }

private:
    // Per output pixel along one axis: the first source sample and the weight
    // (of 64) of the one after it.
    struct Axis {
        std::vector<int> first;
        std::vector<std::uint8_t> weight;
    };
    // The column taps of one plane, for the vector kernels in groups of 8
    // outputs: where to load 16 source bytes, which pairs to pick from them
    // and their weights.
    struct PlaneTables {
        PixelSize from;
        Axis columns;
        Axis rows;
        bool vectorColumns = false; // every group's sources fit in one load
        int groups = 0;
        std::vector<std::int32_t> groupFirst;
        std::vector<std::uint8_t> groupPick;
        std::vector<std::uint8_t> groupWeight;
    };

    void Prepare(const YcbcrPlanes& planes, PixelSize out, Filter filter);
    void ScaleRow(const YcbcrPlanes& planes, int plane, int y, std::uint8_t* to);

    Kernel kernel_;
    PixelSize out_;
    Filter filter_ = Filter::Bilinear;
    int count_ = 0;
    std::array<PlaneTables, 3> tables_{};
    std::vector<std::uint8_t> blended_;            // one source row after the vertical pass
    std::array<std::vector<std::uint8_t>, 3> row_; // one output row per plane
};

} // namespace qb::media
