#pragma once
#include <cstdint>

#include "platform/media/jpeg_decoder.h"

namespace qb::media {

// One decoded picture of a video stream, as 4:2:0 full-range planes (see
// FramePlanes), and which of the stream's pictures it is.
struct PlanarFrame {
    YcbcrPlanes planes;
    std::uint64_t sequence = 0; // counts the pictures received since the stream started
};

} // namespace qb::media
