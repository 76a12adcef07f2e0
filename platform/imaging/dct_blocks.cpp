#include "platform/imaging/dct_blocks.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace qb::imaging {
namespace {

constexpr int kSide = 8;
using Block = std::array<std::array<float, kSide>, kSide>;

// The orthonormal basis, so that one matrix serves both directions:
// at[u][x] = C(u) / 2 * cos((2x + 1) u pi / 16), C(0) = 1 / sqrt(2); and
// transposed, so that every inner loop below runs along a row (and the
// compiler does it four values at a time).
struct Basis {
    Block at{};
    Block transposed{};
};

const Basis& TheBasis() {
    static const Basis basis = [] {
        Basis b;
        for (int u = 0; u < kSide; ++u)
            for (int x = 0; x < kSide; ++x) {
                b.at[u][x] = static_cast<float>((u == 0 ? std::numbers::sqrt2 / 2 : 1.0) / 2 *
                                                std::cos((2 * x + 1) * u * std::numbers::pi / 16));
                b.transposed[x][u] = b.at[u][x];
            }
        return b;
    }();
    return basis;
}

// To the nearest integer, halves up, within [low, high] (low at least zero).
// Written as the compiler turns it into vector min, max and conversion.
int RoundedWithin(float value, float low, float high) {
    value = value > low ? value : low;
    value = value < high ? value : high;
    return static_cast<int>(value + 0.5f);
}

// The transforms, inlined into a portable and an AVX2 build of each: the
// loops run along rows of eight values, four or eight at a time. Without
// contraction into fused multiply-adds both give the same results.
[[gnu::always_inline]] inline void InverseDctOf(const std::int16_t* coefficients,
                                                std::uint8_t* samples, int stride) {
    const Block& basis = TheBasis().at;
    // Along each row of frequencies, then down the columns. Most of a camera's
    // coefficients are zero.
    Block rows{};
    for (int v = 0; v < kSide; ++v)
        for (int u = 0; u < kSide; ++u) {
            const float c = coefficients[v * kSide + u];
            if (c == 0)
                continue;
            for (int x = 0; x < kSide; ++x)
                rows[v][x] += c * basis[u][x];
        }
    for (int y = 0; y < kSide; ++y) {
        std::array<float, kSide> line{};
        for (int v = 0; v < kSide; ++v) {
            const float b = basis[v][y];
            for (int x = 0; x < kSide; ++x)
                line[x] += b * rows[v][x];
        }
        std::array<int, kSide> rounded{};
        for (int x = 0; x < kSide; ++x)
            rounded[x] = RoundedWithin(line[x] + 128, 0, 255);
        for (int x = 0; x < kSide; ++x)
            samples[y * stride + x] = static_cast<std::uint8_t>(rounded[x]);
    }
}

[[gnu::always_inline]] inline void ForwardDctOf(const std::uint8_t* samples, int stride,
                                                std::int16_t* coefficients) {
    const Basis& basis = TheBasis();
    // Down the columns, then along each row.
    Block columns{};
    for (int y = 0; y < kSide; ++y) {
        std::array<float, kSide> line{};
        for (int x = 0; x < kSide; ++x)
            line[x] = static_cast<float>(samples[y * stride + x]) - 128;
        for (int v = 0; v < kSide; ++v) {
            const float b = basis.at[v][y];
            for (int x = 0; x < kSide; ++x)
                columns[v][x] += b * line[x];
        }
    }
    // DC reaches one lower than AC: -1024.
    constexpr float kOffset = 1024;
    for (int v = 0; v < kSide; ++v) {
        std::array<float, kSide> line{};
        for (int x = 0; x < kSide; ++x) {
            const float c = columns[v][x];
            for (int u = 0; u < kSide; ++u)
                line[u] += c * basis.transposed[x][u];
        }
        std::array<int, kSide> rounded{};
        for (int u = 0; u < kSide; ++u)
            rounded[u] = RoundedWithin(line[u] + kOffset, 1, 2047) - 1024;
        if (v == 0)
            rounded[0] = RoundedWithin(line[0] + kOffset, 0, 2047) - 1024;
        for (int u = 0; u < kSide; ++u)
            coefficients[v * kSide + u] = static_cast<std::int16_t>(rounded[u]);
    }
}

// Baseline Huffman coding holds AC values of up to 10 bits, and DC values
// whose differences fit in 11.
constexpr int kLargestCoefficient = 1023;

[[gnu::always_inline]] inline void DequantizeOf(std::int16_t* blocks, std::size_t count,
                                                const std::uint16_t* steps) {
    constexpr int kSize = kSide * kSide;
    std::array<std::int16_t, kSize> step{}, low{}, high{};
    for (int k = 0; k < kSize; ++k) {
        step[k] = static_cast<std::int16_t>(std::clamp<int>(steps[k], 1, kLargestCoefficient));
        high[k] = static_cast<std::int16_t>(kLargestCoefficient / step[k]);
        low[k] = static_cast<std::int16_t>(-(kLargestCoefficient + (k == 0 ? 1 : 0)) / step[k]);
    }
    for (std::size_t b = 0; b < count; ++b) {
        std::int16_t* c = blocks + b * kSize;
        for (int k = 0; k < kSize; ++k) {
            std::int16_t v = c[k];
            v = v > low[k] ? v : low[k];
            v = v < high[k] ? v : high[k];
            c[k] = static_cast<std::int16_t>(v * step[k]);
        }
    }
}

void DequantizePortable(std::int16_t* blocks, std::size_t count, const std::uint16_t* steps) {
    DequantizeOf(blocks, count, steps);
}

void InverseDctPortable(const std::int16_t* coefficients, std::uint8_t* samples, int stride) {
    InverseDctOf(coefficients, samples, stride);
}

void ForwardDctPortable(const std::uint8_t* samples, int stride, std::int16_t* coefficients) {
    ForwardDctOf(samples, stride, coefficients);
}

#if defined(__x86_64__)
__attribute__((target("avx2"))) void InverseDctAvx2(const std::int16_t* coefficients,
                                                    std::uint8_t* samples, int stride) {
    InverseDctOf(coefficients, samples, stride);
}

__attribute__((target("avx2"))) void ForwardDctAvx2(const std::uint8_t* samples, int stride,
                                                    std::int16_t* coefficients) {
    ForwardDctOf(samples, stride, coefficients);
}

__attribute__((target("avx2"))) void DequantizeAvx2(std::int16_t* blocks, std::size_t count,
                                                    const std::uint16_t* steps) {
    DequantizeOf(blocks, count, steps);
}

bool HasAvx2() {
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}
#endif

} // namespace

void InverseDct(const std::int16_t* coefficients, std::uint8_t* samples, int stride) {
#if defined(__x86_64__)
    if (HasAvx2())
        return InverseDctAvx2(coefficients, samples, stride);
#endif
    InverseDctPortable(coefficients, samples, stride);
}

void ForwardDct(const std::uint8_t* samples, int stride, std::int16_t* coefficients) {
#if defined(__x86_64__)
    if (HasAvx2())
        return ForwardDctAvx2(samples, stride, coefficients);
#endif
    ForwardDctPortable(samples, stride, coefficients);
}

void Dequantize(std::int16_t* blocks, std::size_t count, const std::uint16_t* steps) {
#if defined(__x86_64__)
    if (HasAvx2())
        return DequantizeAvx2(blocks, count, steps);
#endif
    DequantizePortable(blocks, count, steps);
}

} // namespace qb::imaging
