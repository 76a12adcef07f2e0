/*
 * Sorts a part of the stream by the size its JPEG header claims: no readable header gives
 * NotAPicture, an empty or oversized picture TooLarge.
 */
#include "platform/media/frame_limit.h"

namespace qb::media {

bool WithinFrameLimit(PixelSize size) {
    return size.width > 0 && size.height > 0 &&
           std::int64_t{size.width} * size.height <= kMaxFramePixels;
}

PartHeader InspectPart(JpegDecoder& decoder, const std::uint8_t* data, std::size_t size) {
    const auto pixels = decoder.ReadHeader(data, size);
    if (!pixels)
        return {};
    return {WithinFrameLimit(*pixels) ? PartKind::Picture : PartKind::TooLarge, *pixels};
}

} // namespace qb::media
