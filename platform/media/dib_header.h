#pragma once
#include <array>
#include <cstdint>

namespace qb::media {

inline constexpr std::size_t kDibHeaderSize = 40;

// A BITMAPINFOHEADER, little-endian, for 32-bit top-down BI_RGB rows of the
// given size at 96 dpi, as it begins a packed DIB.
std::array<std::uint8_t, kDibHeaderSize> MakeDibHeader(std::int32_t width, std::int32_t height);

} // namespace qb::media
