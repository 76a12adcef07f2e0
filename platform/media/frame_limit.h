#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/media/jpeg_decoder.h"

namespace qb::media {

// The most pixels a frame may claim before anything is decoded. Every real
// camera fits (8K UHD is 33.2 megapixels; docs/reliability.md has the list),
// while a few hundred bytes of header may claim up to 65535 x 65535 pixels,
// 16 GiB once decoded. At the limit a frame decoded whole holds 160 MB of pixels.
inline constexpr std::int64_t kMaxFramePixels = 40'000'000;

bool WithinFrameLimit(PixelSize size);

// What a part of the stream is, from its JPEG header alone.
enum class PartKind { Picture, TooLarge, NotAPicture };
struct PartHeader {
    PartKind kind = PartKind::NotAPicture;
    PixelSize size; // as the header claims; zero for no picture
};
PartHeader InspectPart(JpegDecoder& decoder, const std::uint8_t* data, std::size_t size);

} // namespace qb::media
