#pragma once
#include <cstddef>
#include <cstdint>

namespace qb::imaging {

// Work on JPEG's 8 x 8 blocks of DCT coefficients (64 values each, in
// natural order, row by row). The transforms are JPEG's, as its standard
// defines them, at quality 100's scale (a quantisation step of one), in
// floating point.

// The samples of a block of coefficients, rounded and kept within 0..255.
void InverseDct(const std::int16_t* coefficients, std::uint8_t* samples, int stride);

// The coefficients of a block of samples, rounded, within what a baseline
// JPEG holds (DC -1024..1023, AC -1023..1023).
void ForwardDct(const std::uint8_t* samples, int stride, std::int16_t* coefficients);

// Scales `count` consecutive blocks from the quantisation steps `steps` to
// steps of one. A value a camera's 8-bit frame cannot hold is cut, before
// the product, to the nearest multiple of its step that a baseline file can.
void Dequantize(std::int16_t* blocks, std::size_t count, const std::uint16_t* steps);

} // namespace qb::imaging
