#pragma once
#include <array>
#include <cstdint>

namespace qb::imaging {

// A picture held as the planes of a 4:2:0 JPEG, full-range YCbCr as JFIF
// defines it: a luma plane of the picture's size rounded up to even sides, and
// two chroma planes of half that size. The planes are borrowed, not owned.
struct Ycbcr420 {
    int width = 0; // the picture's size in pixels
    int height = 0;
    std::array<std::uint8_t*, 3> plane{}; // Y, Cb, Cr
    std::array<int, 3> stride{};          // bytes per row of each plane
};

// A 4:2:0 JPEG codes its picture in cells of this many pixels a side, each
// two by two luma blocks and one block of each chroma, from the top left.
constexpr int kYcbcr420CellSize = 16;

} // namespace qb::imaging
