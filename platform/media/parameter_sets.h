#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>

#include "platform/media/jpeg_decoder.h"

namespace qb::media {

enum class VideoCoding { H264, H265 };

// The largest picture that the sequence parameter sets among these bytes
// announce, read before anything decodes them. The bytes are NAL units after
// 00 00 01 start codes (Annex B), as libavformat hands out RTSP packets and
// the SDP's parameter sets; the units are read up to the first one that
// carries a picture, where parameter sets no longer come. nullopt when no
// set announces a size that could be read.
std::optional<PixelSize> AnnouncedPictureSize(VideoCoding coding, const std::uint8_t* data,
                                              std::size_t size);

} // namespace qb::media
