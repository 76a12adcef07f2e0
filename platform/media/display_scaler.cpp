/*
 * Scales the planes of a YCbCr picture to the output size and writes them as B,G,R,X rows.
 * ScaleRows clips the request, has Prepare rebuild the tables if sizes or filter changed, then
 * sends each output row through ScaleRow, once per plane, and a colour conversion. ScaleRow blends
 * two source rows into blended_, then blends columns from there into row_. These buffers and
 * tables belong to the object, so one instance cannot serve two calls at once. The portable, SSSE3
 * and AVX2 paths must give identical bytes, so a change of arithmetic belongs in all three.
 */
#include "platform/media/display_scaler.h"

#include <algorithm>
#include <cstring>

#include "platform/media/vector_state.h"

#if defined(__x86_64__) || defined(__i386__)
#define QB_SCALER_X86 1
#include <immintrin.h>
#endif

namespace qb::media {

namespace {

// Weights are in 64ths: enough steps for a picture, and small enough that two
// weighted bytes fit the vector kernels' signed 16-bit sums.
constexpr int kOne = 64;
constexpr int kShift = 6;
constexpr int kRound = kOne / 2;
// Outputs per group of the vector column kernels; their sources must lie
// within one 16-byte load. Groups go four at a time through the widest kernel.
constexpr int kGroup = 8;
constexpr int kLoad = 16;
constexpr int kGroupsPerStep = 4;
// Slack after every row buffer for whole-register loads and stores.
constexpr std::size_t kSlack = 64;

// YCbCr (JPEG, full range) to RGB factors in 512ths, applied to chroma
// offsets times 64 with a rounding high multiply: (a * b + 2^14) >> 15.
constexpr int kCrToR = 718;  // 1.402
constexpr int kCbToB = 907;  // 1.772
constexpr int kCbToG = -176; // -0.344136
constexpr int kCrToG = -366; // -0.714136
// 512 * 64 is 2^15, which the shift in MulHighRound takes out again. An offset of -128 becomes
// -8192 and still fits a signed 16-bit lane. The vector kernels write this factor as a shift by 6,
// so the two must change together.
constexpr int kChromaScale = 64;

// Gives what one lane of the vector kernels' high multiply gives. A Cr of 255 makes a = 127 * 64 =
// 8128; times 718, plus 16384, is 5852288, and the shift leaves 178.
int MulHighRound(int a, int b) {
    return (a * b + (1 << 14)) >> 15;
}

std::uint8_t Clamp(int v) {
    return static_cast<std::uint8_t>(std::clamp(v, 0, 255));
}

// The weight is the share of b in 64ths. With a = 100, b = 200 and weight = 16 the sum is 4800 +
// 3200 + 32 = 8032, and the shift gives 125. Weight 0 returns a unchanged, which lets ScaleRow
// skip the blend.
std::uint8_t Blend(std::uint8_t a, std::uint8_t b, int weight) {
    return static_cast<std::uint8_t>((a * (kOne - weight) + b * weight + kRound) >> kShift);
}

void VerticalPortable(const std::uint8_t* a, const std::uint8_t* b, int weight, std::uint8_t* out,
                      int from, int count) {
    for (int x = from; x < count; ++x)
        out[x] = Blend(a[x], b[x], weight);
}

void ConvertPortable(const std::uint8_t* y, const std::uint8_t* cb, const std::uint8_t* cr,
                     std::uint8_t* out, int from, int count) {
    for (int x = from; x < count; ++x) {
        const int b = (cb[x] - 128) * kChromaScale;
        const int r = (cr[x] - 128) * kChromaScale;
        std::uint8_t* p = out + 4 * x;
        p[0] = Clamp(y[x] + MulHighRound(b, kCbToB));
        // The two products are rounded one by one, as in the vector kernels; rounding their sum
        // once could differ by one.
        p[1] = Clamp(y[x] + MulHighRound(b, kCbToG) + MulHighRound(r, kCrToG));
        p[2] = Clamp(y[x] + MulHighRound(r, kCrToR));
        p[3] = 0xFF;
    }
}

#ifdef QB_SCALER_X86

// The vector kernels compute exactly what the portable ones do: byte pairs
// (a, b) times (64 - w, w) summed by one multiply-add, rounded, shifted.

__attribute__((target("ssse3"))) void VerticalSsse3(const std::uint8_t* a, const std::uint8_t* b,
                                                    int weight, std::uint8_t* out, int count) {
    // Each 16-bit lane holds 64 - w in its low byte and w in its high byte, matching the unpacked
    // order a, b. The multiply-add reads weights as signed bytes, where 64 fits, and the largest
    // sum, 255 * 64 + 32 = 16352, stays clear of 16-bit saturation.
    const __m128i w = _mm_set1_epi16(static_cast<short>((weight << 8) | (kOne - weight)));
    const __m128i round = _mm_set1_epi16(kRound);
    int x = 0;
    // Loads stop at the last whole register within the row, since a and b point into the caller's
    // planes and not into a buffer with slack.
    for (; x + 16 <= count; x += 16) {
        const __m128i va = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + x));
        const __m128i vb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + x));
        __m128i lo = _mm_maddubs_epi16(_mm_unpacklo_epi8(va, vb), w);
        __m128i hi = _mm_maddubs_epi16(_mm_unpackhi_epi8(va, vb), w);
        lo = _mm_srli_epi16(_mm_add_epi16(lo, round), kShift);
        hi = _mm_srli_epi16(_mm_add_epi16(hi, round), kShift);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm_packus_epi16(lo, hi));
    }
    VerticalPortable(a, b, weight, out, x, count);
}

// Makes 8 outputs per group: the shuffle lines up a source pair for each output and the
// multiply-add weighs it. It reads 16 bytes from first[g] and writes whole groups, so `in` and
// `out` both need room past the picture's width.
__attribute__((target("ssse3"))) void
HorizontalSsse3(const std::uint8_t* in, const std::int32_t* first, const std::uint8_t* pick,
                const std::uint8_t* weight, int groups, std::uint8_t* out) {
    const __m128i round = _mm_set1_epi16(kRound);
    for (int g = 0; g < groups; ++g) {
        const __m128i src = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + first[g]));
        const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pick + kLoad * g));
        const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(weight + kLoad * g));
        __m128i sum = _mm_maddubs_epi16(_mm_shuffle_epi8(src, p), w);
        sum = _mm_srli_epi16(_mm_add_epi16(sum, round), kShift);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + kGroup * g), _mm_packus_epi16(sum, sum));
    }
}

// Unlike the column kernels, this writes no byte past pixel `count`, because `out` is the caller's
// row and has no slack of ours.
__attribute__((target("ssse3"))) void ConvertSsse3(const std::uint8_t* y, const std::uint8_t* cb,
                                                   const std::uint8_t* cr, std::uint8_t* out,
                                                   int count) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i half = _mm_set1_epi16(128);
    const __m128i opaque = _mm_set1_epi8(-1);
    const __m128i crToR = _mm_set1_epi16(kCrToR);
    const __m128i cbToB = _mm_set1_epi16(kCbToB);
    const __m128i cbToG = _mm_set1_epi16(kCbToG);
    const __m128i crToG = _mm_set1_epi16(kCrToG);
    int x = 0;
    for (; x + 8 <= count; x += 8) {
        const auto load = [x, zero](const std::uint8_t* p) {
            return _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + x)),
                                     zero);
        };
        const __m128i vy = load(y);
        const __m128i vb = _mm_slli_epi16(_mm_sub_epi16(load(cb), half), 6);
        const __m128i vr = _mm_slli_epi16(_mm_sub_epi16(load(cr), half), 6);
        // These sums may run below 0 or above 255; the unsigned packing further down saturates
        // them just as Clamp does.
        const __m128i b = _mm_add_epi16(vy, _mm_mulhrs_epi16(vb, cbToB));
        const __m128i g = _mm_add_epi16(
            vy, _mm_add_epi16(_mm_mulhrs_epi16(vb, cbToG), _mm_mulhrs_epi16(vr, crToG)));
        const __m128i r = _mm_add_epi16(vy, _mm_mulhrs_epi16(vr, crToR));
        const __m128i bg = _mm_unpacklo_epi8(_mm_packus_epi16(b, b), _mm_packus_epi16(g, g));
        const __m128i rx = _mm_unpacklo_epi8(_mm_packus_epi16(r, r), opaque);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4 * x), _mm_unpacklo_epi16(bg, rx));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4 * x + 16), _mm_unpackhi_epi16(bg, rx));
        // With count = 20, the step at x = 8 sets x to 4 and the loop's increment makes it 12, so
        // the last step covers pixels 12 to 19. With count = 12, x passes through -4 and becomes
        // 4.
        if (x + 8 < count && x + 16 > count)
            x = count - 16; // the last step overlaps the one before: same pixels again
    }
    ConvertPortable(y, cb, cr, out, x, count);
}

__attribute__((target("avx2"))) void VerticalAvx2(const std::uint8_t* a, const std::uint8_t* b,
                                                  int weight, std::uint8_t* out, int count) {
    const __m256i w = _mm256_set1_epi16(static_cast<short>((weight << 8) | (kOne - weight)));
    const __m256i round = _mm256_set1_epi16(kRound);
    int x = 0;
    for (; x + 32 <= count; x += 32) {
        const __m256i va = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + x));
        const __m256i vb = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + x));
        // Unpacking and packing both work within 128-bit lanes: the order holds.
        __m256i lo = _mm256_maddubs_epi16(_mm256_unpacklo_epi8(va, vb), w);
        __m256i hi = _mm256_maddubs_epi16(_mm256_unpackhi_epi8(va, vb), w);
        lo = _mm256_srli_epi16(_mm256_add_epi16(lo, round), kShift);
        hi = _mm256_srli_epi16(_mm256_add_epi16(hi, round), kShift);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x), _mm256_packus_epi16(lo, hi));
    }
    VerticalPortable(a, b, weight, out, x, count);
}

// Two groups of 8 column outputs, one in each lane, as 16-bit values.
__attribute__((target("avx2"), always_inline)) inline __m256i
GroupPairAvx2(const std::uint8_t* in, const std::int32_t* first, const std::uint8_t* pick,
              const std::uint8_t* weight, int g) {
    // The AVX2 shuffle cannot move bytes between lanes, so each group gets its 16 source bytes in
    // its own lane and the pick indices stay 0 to 15.
    const __m256i src = _mm256_inserti128_si256(
        _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + first[g]))),
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + first[g + 1])), 1);
    const __m256i p = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pick + kLoad * g));
    const __m256i w = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(weight + kLoad * g));
    const __m256i sum = _mm256_maddubs_epi16(_mm256_shuffle_epi8(src, p), w);
    return _mm256_srli_epi16(_mm256_add_epi16(sum, _mm256_set1_epi16(kRound)), kShift);
}

__attribute__((target("avx2"))) void
HorizontalAvx2(const std::uint8_t* in, const std::int32_t* first, const std::uint8_t* pick,
               const std::uint8_t* weight, int groups, std::uint8_t* out) {
    // `groups` is a multiple of 4.
    for (int g = 0; g + kGroupsPerStep <= groups; g += kGroupsPerStep) {
        // Lanes hold groups (g, g+2) and (g+1, g+3) after packing: put them in order.
        const __m256i packed = _mm256_packus_epi16(GroupPairAvx2(in, first, pick, weight, g),
                                                   GroupPairAvx2(in, first, pick, weight, g + 2));
        // 0xD8 takes the 64-bit quarters in the order 0, 2, 1, 3, which turns groups g, g+2, g+1,
        // g+3 into g to g+3.
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + kGroup * g),
                            _mm256_permute4x64_epi64(packed, 0xD8));
    }
}

// 16 bytes as 16-bit values.
__attribute__((target("avx2"), always_inline)) inline __m256i WidenAvx2(const std::uint8_t* p) {
    return _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
}

__attribute__((target("avx2"))) void ConvertAvx2(const std::uint8_t* y, const std::uint8_t* cb,
                                                 const std::uint8_t* cr, std::uint8_t* out,
                                                 int count) {
    const __m256i half = _mm256_set1_epi16(128);
    const __m256i opaque = _mm256_set1_epi8(-1);
    const __m256i crToR = _mm256_set1_epi16(kCrToR);
    const __m256i cbToB = _mm256_set1_epi16(kCbToB);
    const __m256i cbToG = _mm256_set1_epi16(kCbToG);
    const __m256i crToG = _mm256_set1_epi16(kCrToG);
    int x = 0;
    for (; x + 16 <= count; x += 16) {
        const __m256i vy = WidenAvx2(y + x);
        const __m256i vb = _mm256_slli_epi16(_mm256_sub_epi16(WidenAvx2(cb + x), half), 6);
        const __m256i vr = _mm256_slli_epi16(_mm256_sub_epi16(WidenAvx2(cr + x), half), 6);
        const __m256i b = _mm256_add_epi16(vy, _mm256_mulhrs_epi16(vb, cbToB));
        const __m256i g = _mm256_add_epi16(
            vy, _mm256_add_epi16(_mm256_mulhrs_epi16(vb, cbToG), _mm256_mulhrs_epi16(vr, crToG)));
        const __m256i r = _mm256_add_epi16(vy, _mm256_mulhrs_epi16(vr, crToR));
        // Lane 0 holds pixels 0-7, lane 1 pixels 8-15 throughout.
        const __m256i bg =
            _mm256_unpacklo_epi8(_mm256_packus_epi16(b, b), _mm256_packus_epi16(g, g));
        const __m256i rx = _mm256_unpacklo_epi8(_mm256_packus_epi16(r, r), opaque);
        const __m256i lo = _mm256_unpacklo_epi16(bg, rx); // pixels 0-3 | 8-11
        const __m256i hi = _mm256_unpackhi_epi16(bg, rx); // pixels 4-7 | 12-15
        // 0x20 joins the two low lanes, pixels 0-3 and 4-7; 0x31 joins the high ones, pixels 8-11
        // and 12-15.
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 4 * x),
                            _mm256_permute2x128_si256(lo, hi, 0x20));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 4 * x + 32),
                            _mm256_permute2x128_si256(lo, hi, 0x31));
        if (x + 16 < count && x + 32 > count)
            x = count - 32; // the last step overlaps the one before: same pixels again
    }
    ConvertPortable(y, cb, cr, out, x, count);
}

#endif

// One axis of the sampling grid. Sample centres line up: output o covers
// source (o + 0.5) * from / to - 0.5.
auto MakeAxis(int from, int to, DisplayScaler::Filter filter) {
    struct Result {
        std::vector<int> first;
        std::vector<std::uint8_t> weight;
    } axis;
    axis.first.resize(static_cast<std::size_t>(to));
    axis.weight.resize(static_cast<std::size_t>(to));
    for (int o = 0; o < to; ++o) {
        const std::int64_t centre = (2 * std::int64_t{o} + 1) * from; // in halves of `to`
        int first = 0;
        int weight = 0;
        if (filter == DisplayScaler::Filter::Nearest) {
            first = static_cast<int>(centre / (2 * std::int64_t{to}));
        } else {
            // Going from 2 samples to 4, output 1 has centre 6: (192 + 2) / 4 - 32 = 16, so sample
            // 0 with weight 16, a quarter of the way to sample 1. Output 0 comes to -16, ahead of
            // the first sample's centre, and keeps first and weight at 0.
            const std::int64_t at = (centre * kRound + to / 2) / to - kRound; // in 64ths
            if (at > 0) {
                first = static_cast<int>(at >> kShift);
                weight = static_cast<int>(at & (kOne - 1));
            }
        }
        // The last sample has no successor, so its weight is dropped. ScaleRow relies on this to
        // stay off the row below the plane's last one, which it reads for any nonzero weight.
        if (first >= from - 1) {
            first = from - 1;
            weight = 0;
        }
        axis.first[static_cast<std::size_t>(o)] = first;
        axis.weight[static_cast<std::size_t>(o)] = static_cast<std::uint8_t>(weight);
    }
    return axis;
}

} // namespace

// Asks the processor at run time, since target attributes compile the kernels in whatever the
// build assumes. Both constructors go through it before they choose a vector kernel.
bool DisplayScaler::Supported(Kernel kernel) {
    switch (kernel) {
    case Kernel::Portable:
        return true;
#ifdef QB_SCALER_X86
    case Kernel::Ssse3:
        return __builtin_cpu_supports("ssse3");
    case Kernel::Avx2:
        return __builtin_cpu_supports("avx2");
#else
    case Kernel::Ssse3:
    case Kernel::Avx2:
        return false;
#endif
    }
    return false;
}

DisplayScaler::DisplayScaler()
    : kernel_(Supported(Kernel::Avx2)    ? Kernel::Avx2
              : Supported(Kernel::Ssse3) ? Kernel::Ssse3
                                         : Kernel::Portable) {}

DisplayScaler::DisplayScaler(Kernel kernel)
    : kernel_(Supported(kernel) ? kernel : Kernel::Portable) {}

// Rebuilds the tables and row buffers unless output size, filter, plane count and plane sizes all
// match the last call. Data pointers and strides are not compared, as the tables hold sample
// indices, not addresses. count_ starts at 0 and ScaleRows admits only 1 or 3 planes, so the first
// call always builds.
void DisplayScaler::Prepare(const YcbcrPlanes& planes, PixelSize out, Filter filter) {
    bool same = out == out_ && filter == filter_ && planes.count == count_;
    for (int c = 0; same && c < planes.count; ++c)
        same = tables_[c].from == planes.planeSize[c];
    if (same)
        return;
    out_ = out;
    filter_ = filter;
    count_ = planes.count;

    // Rounded up to whole AVX2 steps: a width of 100 gives 131 / 32 * 4 = 16 groups, or 128
    // outputs. The 28 extra ones repeat the last pixel and land in the row buffer's padding.
    const int groups =
        (out.width + kGroup * kGroupsPerStep - 1) / (kGroup * kGroupsPerStep) * kGroupsPerStep;
    const std::size_t rowBytes = static_cast<std::size_t>(groups * kGroup) + kSlack;
    int widest = 0;
    for (int c = 0; c < 3; ++c) {
        PlaneTables& t = tables_[c];
        t = PlaneTables{};
        row_[c].assign(rowBytes, 128); // a grey picture keeps neutral chroma
        if (c >= planes.count)
            continue;
        t.from = planes.planeSize[c];
        widest = std::max(widest, t.from.width);
        auto columns = MakeAxis(t.from.width, out.width, filter);
        auto rows = MakeAxis(t.from.height, out.height, filter);
        t.columns = {std::move(columns.first), std::move(columns.weight)};
        t.rows = {std::move(rows.first), std::move(rows.weight)};
        // A group's 8 outputs come from 16 bytes loaded at its first source:
        // fine down to half size, which the decoder's own scaling ensures.
        t.groups = groups;
        t.groupFirst.assign(static_cast<std::size_t>(groups), 0);
        t.groupPick.assign(static_cast<std::size_t>(groups * kLoad), 0);
        t.groupWeight.assign(static_cast<std::size_t>(groups * kLoad), 0);
        t.vectorColumns = true;
        for (int g = 0; g < groups; ++g) {
            const auto at = [&](int k) {
                return static_cast<std::size_t>(std::min(g * kGroup + k, out.width - 1));
            };
            const int base = t.columns.first[at(0)];
            t.groupFirst[static_cast<std::size_t>(g)] = base;
            for (int k = 0; k < kGroup; ++k) {
                const int offset = t.columns.first[at(k)] - base;
                // One group out of reach turns off the vector path for the whole plane, and
                // ScaleRow then goes pixel by pixel. At a third of the size, output 7 lies about
                // 21 samples past output 0.
                if (offset + 1 >= kLoad)
                    t.vectorColumns = false;
                const int weight = t.columns.weight[at(k)];
                const auto i = static_cast<std::size_t>(g * kLoad + 2 * k);
                // Pick indices count from the group's base: sources 10, 10, 11 give the pairs
                // (0,1), (0,1), (1,2). The limits take effect only once vectorColumns is false,
                // when these entries go unused.
                t.groupPick[i] = static_cast<std::uint8_t>(std::min(offset, kLoad - 2));
                t.groupPick[i + 1] = static_cast<std::uint8_t>(std::min(offset + 1, kLoad - 1));
                t.groupWeight[i] = static_cast<std::uint8_t>(kOne - weight);
                t.groupWeight[i + 1] = static_cast<std::uint8_t>(weight);
            }
        }
    }
    // Sized for the widest plane, as all planes share it. A group may start at the last sample and
    // still load 16 bytes from there; a byte picked from beyond that sample has weight 0.
    blended_.assign(static_cast<std::size_t>(widest) + kLoad + kSlack, 0);
}

// Makes output row y of one plane, rows first and columns second. `to` must be a buffer sized by
// Prepare, since the vector column kernels fill whole groups and run past out_.width.
void DisplayScaler::ScaleRow(const YcbcrPlanes& planes, int plane, int y, std::uint8_t* to) {
    const PlaneTables& t = tables_[plane];
    const auto row = static_cast<std::size_t>(y);
    const int width = t.from.width;
    const std::uint8_t* a =
        planes.data[plane] + static_cast<std::ptrdiff_t>(t.rows.first[row]) * planes.stride[plane];
    const int weight = t.rows.weight[row];
    // Rows are blended into a buffer of our own, so that the column kernels may
    // read past the row's end.
    std::uint8_t* blended = blended_.data();
    if (weight == 0) {
        std::memcpy(blended, a, static_cast<std::size_t>(width));
    } else {
        const std::uint8_t* b = a + planes.stride[plane];
        switch (kernel_) {
#ifdef QB_SCALER_X86
        case Kernel::Avx2:
            VerticalAvx2(a, b, weight, blended, width);
            break;
        case Kernel::Ssse3:
            VerticalSsse3(a, b, weight, blended, width);
            break;
#endif
        default:
            VerticalPortable(a, b, weight, blended, 0, width);
            break;
        }
    }
    if (t.vectorColumns) {
        switch (kernel_) {
#ifdef QB_SCALER_X86
        case Kernel::Avx2:
            HorizontalAvx2(blended, t.groupFirst.data(), t.groupPick.data(), t.groupWeight.data(),
                           t.groups, to);
            return;
        case Kernel::Ssse3:
            HorizontalSsse3(blended, t.groupFirst.data(), t.groupPick.data(), t.groupWeight.data(),
                            t.groups, to);
            return;
#endif
        default:
            break;
        }
    }
    // Reached by the portable kernel, and by the vector ones when a group's sources do not fit one
    // load. The weight test keeps it from reading beyond the last sample.
    for (int o = 0; o < out_.width; ++o) {
        const auto i = static_cast<std::size_t>(o);
        const int first = t.columns.first[i];
        const int w = t.columns.weight[i];
        to[o] = w == 0 ? blended[first] : Blend(blended[first], blended[first + 1], w);
    }
}

void DisplayScaler::Scale(const YcbcrPlanes& planes, PixelSize out, Filter filter,
                          std::uint8_t* bgrx, int bytesPerLine) {
    ScaleRows(planes, out, filter, 0, out.height, bgrx, bytesPerLine);
}

void DisplayScaler::ScaleRows(const YcbcrPlanes& planes, PixelSize out, Filter filter, int first,
                              int count, std::uint8_t* bgrx, int bytesPerLine) {
    if (out.width <= 0 || out.height <= 0 || (planes.count != 1 && planes.count != 3))
        return;
    // With first = -2 and count = 5, rows 0 to 2 are made. bgrx still stands for row -2, so row 0
    // goes two lines into it.
    const int from = std::max(first, 0);
    const int to = std::min(first + std::max(count, 0), out.height);
    if (from >= to)
        return;
    // Takes the size of the full picture, not of the band, so successive bands of one picture
    // share the same tables and meet without a seam.
    Prepare(planes, out, filter);
    // Done once per call, ahead of the rows. Legacy SSE instructions can run slowly on some
    // processors while the upper halves of the AVX registers hold values.
    if (kernel_ == Kernel::Ssse3)
        ClearUpperVectorState();
    for (int y = from; y < to; ++y) {
        for (int c = 0; c < planes.count; ++c)
            ScaleRow(planes, c, y, row_[c].data());
        std::uint8_t* line = bgrx + static_cast<std::ptrdiff_t>(y - first) * bytesPerLine;
        switch (kernel_) {
#ifdef QB_SCALER_X86
        case Kernel::Avx2:
            ConvertAvx2(row_[0].data(), row_[1].data(), row_[2].data(), line, out.width);
            break;
        case Kernel::Ssse3:
            ConvertSsse3(row_[0].data(), row_[1].data(), row_[2].data(), line, out.width);
            break;
#endif
        default:
            ConvertPortable(row_[0].data(), row_[1].data(), row_[2].data(), line, 0, out.width);
            break;
        }
    }
}

} // namespace qb::media
