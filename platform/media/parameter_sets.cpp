/*
 * Finds the picture size that an H.264 or H.265 byte stream announces in its sequence parameter
 * sets, without decoding a picture. AnnouncedPictureSize walks the NAL units between start codes,
 * strips the escape bytes from each parameter set and has a bit reader step through its fields up
 * to the cropping values. The fields have no fixed positions, so each one before the size must be
 * read or skipped exactly, in order. A read past the end marks the reader as failed, and the
 * parsers check that before they trust a size.
 */
#include "platform/media/parameter_sets.h"

#include <algorithm>
#include <vector>

namespace qb::media {

namespace {

constexpr int kH264Sps = 7;
constexpr int kH265Sps = 33;
// Exp-Golomb codes longer than this are no value a parameter set holds.
constexpr int kMaxGolombZeros = 31;

// Reads the bits of a NAL unit's payload with its emulation-prevention bytes
// already taken out. Reading past the end fails the reader, not the caller.
class BitReader {
public:
    // Keeps a reference, so the byte vector must outlive the reader.
    explicit BitReader(const std::vector<std::uint8_t>& bytes) : bytes_(bytes) {}

    bool Ok() const { return ok_; }

    // The first bit read ends up highest. After a failure the missing bits count as zero, so a
    // value means something only while Ok() holds.
    std::uint32_t U(int count) {
        std::uint32_t value = 0;
        for (int i = 0; i < count; ++i)
            value = (value << 1) | Bit();
        return value;
    }
    void Skip(int count) {
        for (int i = 0; i < count; ++i)
            Bit();
    }
    // Counts the zeros before the first 1 bit, then reads that many more bits: 00101 has two zeros
    // and the rest 01, giving 4 - 1 + 1 = 4.
    std::uint32_t Ue() {
        int zeros = 0;
        while (ok_ && Bit() == 0) {
            if (++zeros > kMaxGolombZeros) {
                ok_ = false;
                return 0;
            }
        }
        if (zeros == 0)
            return 0;
        const std::uint64_t value = (std::uint64_t{1} << zeros) - 1 + U(zeros);
        return static_cast<std::uint32_t>(std::min<std::uint64_t>(value, 0xFFFFFFFFu));
    }
    // Unsigned codes alternate in sign: 1, 2, 3, 4 become 1, -1, 2, -2. Widening to 64 bits first
    // keeps the negation from wrapping.
    std::int64_t Se() {
        const std::uint32_t code = Ue();
        return (code & 1) ? std::int64_t{code / 2} + 1 : -std::int64_t{code / 2};
    }

private:
    std::uint32_t Bit() {
        if (position_ >= bytes_.size() * 8) {
            // Nothing sets this back to true, so one check after many reads covers them all.
            ok_ = false;
            return 0;
        }
        const std::uint32_t b = (bytes_[position_ / 8] >> (7 - position_ % 8)) & 1;
        ++position_;
        return b;
    }

    const std::vector<std::uint8_t>& bytes_;
    std::size_t position_ = 0;
    bool ok_ = true;
};

// The payload of a NAL unit without its emulation-prevention bytes (00 00 03).
std::vector<std::uint8_t> Unescape(const std::uint8_t* data, std::size_t size) {
    std::vector<std::uint8_t> out;
    out.reserve(size);
    int zeros = 0;
    for (std::size_t i = 0; i < size; ++i) {
        if (zeros >= 2 && data[i] == 3) {
            // The count restarts after a dropped byte: 00 00 03 00 00 03 becomes 00 00 00 00, and
            // both 03 bytes go.
            zeros = 0;
            continue;
        }
        zeros = data[i] == 0 ? zeros + 1 : 0;
        out.push_back(data[i]);
    }
    return out;
}

std::optional<PixelSize> Checked(std::int64_t width, std::int64_t height) {
    // Cropping larger than the picture gives zero or a negative size, which is refused here
    // together with sizes an int cannot hold.
    if (width <= 0 || height <= 0 || width > 0x7FFFFFFF || height > 0x7FFFFFFF)
        return std::nullopt;
    return PixelSize{static_cast<int>(width), static_cast<int>(height)};
}

void SkipScalingList(BitReader& r, int count) {
    std::int64_t last = 8;
    std::int64_t next = 8;
    for (int j = 0; j < count && r.Ok(); ++j) {
        // Once next is 0 no further codes are in the stream for this list, so none may be read. A
        // first delta of -8 gives (8 - 8 + 256) % 256 = 0 and ends the list after one code.
        if (next != 0)
            next = (last + r.Se() + 256) % 256;
        last = next == 0 ? last : next;
    }
}

// Only these profiles carry the chroma format, bit depths and scaling matrices; a wrong answer
// would shift every later field.
bool HasChromaFields(std::uint32_t profile) {
    switch (profile) {
    case 100:
    case 110:
    case 122:
    case 244:
    case 44:
    case 83:
    case 86:
    case 118:
    case 128:
    case 138:
    case 139:
    case 134:
    case 135:
        return true;
    default:
        return false;
    }
}

// H.264 seq_parameter_set_rbsp() up to the frame cropping (7.3.2.1.1).
std::optional<PixelSize> H264SpsSize(const std::vector<std::uint8_t>& rbsp) {
    BitReader r(rbsp);
    const std::uint32_t profile = r.U(8);
    r.Skip(16); // constraint flags, level
    r.Ue();     // seq_parameter_set_id
    // Profiles that do not send the format use 1 (4:2:0).
    std::uint32_t chromaFormat = 1;
    bool separatePlanes = false;
    if (HasChromaFields(profile)) {
        chromaFormat = r.Ue();
        if (chromaFormat > 3)
            return std::nullopt;
        if (chromaFormat == 3)
            separatePlanes = r.U(1) != 0;
        r.Ue();     // bit_depth_luma_minus8
        r.Ue();     // bit_depth_chroma_minus8
        r.Skip(1);  // qpprime_y_zero_transform_bypass_flag
        // The first six lists have 16 entries and the rest 64; format 3 has twelve lists instead
        // of eight.
        if (r.U(1)) // seq_scaling_matrix_present_flag
            for (int i = 0; i < (chromaFormat != 3 ? 8 : 12) && r.Ok(); ++i)
                if (r.U(1))
                    SkipScalingList(r, i < 6 ? 16 : 64);
    }
    r.Ue(); // log2_max_frame_num_minus4
    const std::uint32_t pocType = r.Ue();
    if (pocType == 0) {
        r.Ue();
    } else if (pocType == 1) {
        r.Skip(1);
        r.Se();
        r.Se();
        const std::uint32_t cycle = r.Ue();
        // The standard allows at most 255 entries, so a larger count means damaged data.
        if (cycle > 255)
            return std::nullopt;
        for (std::uint32_t i = 0; i < cycle && r.Ok(); ++i)
            r.Se();
    } else if (pocType != 2) {
        return std::nullopt;
    }
    r.Ue();    // max_num_ref_frames
    r.Skip(1); // gaps_in_frame_num_value_allowed_flag
    const std::int64_t widthMbs = std::int64_t{r.Ue()} + 1;
    const std::int64_t heightUnits = std::int64_t{r.Ue()} + 1;
    const bool frameMbsOnly = r.U(1) != 0;
    if (!frameMbsOnly)
        r.Skip(1); // mb_adaptive_frame_field_flag
    r.Skip(1);     // direct_8x8_inference_flag
    // Left, right, top, bottom, in crop units; all zero when the stream sends no cropping.
    std::int64_t crop[4] = {};
    if (r.U(1))
        for (std::int64_t& c : crop)
            c = r.Ue();
    if (!r.Ok())
        return std::nullopt;
    // Crop units (7-19 to 7-22): chroma samples unless there is no chroma.
    const bool noChroma = chromaFormat == 0 || separatePlanes;
    const std::int64_t subWidth = chromaFormat == 3 ? 1 : 2;
    const std::int64_t subHeight = chromaFormat == 1 ? 2 : 1;
    const std::int64_t unitX = noChroma ? 1 : subWidth;
    // Without frameMbsOnly the height counts field rows, so both the height and the vertical crop
    // unit double.
    const std::int64_t unitY = (noChroma ? 1 : subHeight) * (frameMbsOnly ? 1 : 2);
    // For 1920x1080 in 4:2:0 frames: 120 macroblocks give 1920, 68 give 1088, and a bottom crop of
    // 4 units of 2 rows leaves 1080.
    const std::int64_t width = widthMbs * 16 - unitX * (crop[0] + crop[1]);
    const std::int64_t height =
        heightUnits * 16 * (frameMbsOnly ? 1 : 2) - unitY * (crop[2] + crop[3]);
    return Checked(width, height);
}

// H.265 profile_tier_level(1, maxSubLayersMinus1) (7.3.3), skipped.
void SkipProfileTierLevel(BitReader& r, std::uint32_t maxSubLayersMinus1) {
    r.Skip(88); // general profile space, tier, profile, flags
    r.Skip(8);  // general_level_idc
    bool profilePresent[8] = {};
    bool levelPresent[8] = {};
    for (std::uint32_t i = 0; i < maxSubLayersMinus1; ++i) {
        profilePresent[i] = r.U(1) != 0;
        levelPresent[i] = r.U(1) != 0;
    }
    // Padding brings the flag pairs to eight, 16 bits in all: with 2 sub-layers, 4 flag bits and 6
    // skipped pairs. With no sub-layers neither flags nor padding exist.
    if (maxSubLayersMinus1 > 0)
        for (std::uint32_t i = maxSubLayersMinus1; i < 8; ++i)
            r.Skip(2);
    for (std::uint32_t i = 0; i < maxSubLayersMinus1; ++i) {
        if (profilePresent[i])
            r.Skip(88);
        if (levelPresent[i])
            r.Skip(8);
    }
}

// H.265 seq_parameter_set_rbsp() up to the conformance window (7.3.2.2.1).
std::optional<PixelSize> H265SpsSize(const std::vector<std::uint8_t>& rbsp) {
    BitReader r(rbsp);
    r.Skip(4); // sps_video_parameter_set_id
    const std::uint32_t maxSubLayersMinus1 = r.U(3);
    // Also keeps the sub-layer loops within their eight-element arrays.
    if (maxSubLayersMinus1 > 6)
        return std::nullopt;
    r.Skip(1); // sps_temporal_id_nesting_flag
    SkipProfileTierLevel(r, maxSubLayersMinus1);
    r.Ue(); // sps_seq_parameter_set_id
    const std::uint32_t chromaFormat = r.Ue();
    if (chromaFormat > 3)
        return std::nullopt;
    bool separatePlanes = false;
    if (chromaFormat == 3)
        separatePlanes = r.U(1) != 0;
    // Unlike H.264, the size is sent in luma samples, not macroblocks; only the window offsets
    // need scaling, so 1088 rows with a bottom offset of 4 in 4:2:0 give 1080.
    const std::int64_t width = r.Ue();
    const std::int64_t height = r.Ue();
    std::int64_t window[4] = {};
    if (r.U(1))
        for (std::int64_t& w : window)
            w = r.Ue();
    if (!r.Ok())
        return std::nullopt;
    const bool noChroma = chromaFormat == 0 || separatePlanes;
    const std::int64_t unitX = noChroma || chromaFormat == 3 ? 1 : 2;
    const std::int64_t unitY = noChroma || chromaFormat != 1 ? 1 : 2;
    return Checked(width - unitX * (window[0] + window[1]),
                   height - unitY * (window[2] + window[3]));
}

// Where the next start code (00 00 01) begins at or after `from`; `size` for none.
std::size_t NextStartCode(const std::uint8_t* data, std::size_t size, std::size_t from) {
    // Adding to i rather than subtracting from size keeps buffers under three bytes from wrapping
    // around.
    for (std::size_t i = from; i + 2 < size; ++i) {
        if (data[i + 2] > 1) {
            i += 2; // no start code can end at i + 1 or i + 2
            continue;
        }
        if (data[i] == 0 && data[i + 1] == 0 && data[i + 2] == 1)
            return i;
    }
    return size;
}

} // namespace

std::optional<PixelSize> AnnouncedPictureSize(VideoCoding coding, const std::uint8_t* data,
                                              std::size_t size) {
    if (data == nullptr)
        return std::nullopt;
    // Several parameter sets may come before the first picture; the largest area wins, and a set
    // that cannot be parsed is passed over.
    std::optional<PixelSize> largest;
    std::size_t start = NextStartCode(data, size, 0);
    while (start < size) {
        const std::size_t unit = start + 3;
        const std::size_t next = NextStartCode(data, size, unit);
        // A zero before the next start code belongs to it (00 00 00 01).
        std::size_t end = next;
        // No payload is lost, since a NAL unit cannot end in a zero byte.
        while (end > unit && data[end - 1] == 0)
            --end;
        const std::size_t header = coding == VideoCoding::H264 ? 1 : 2;
        // Units too short for their header are skipped, which also guards the read of data[unit].
        if (end >= unit + header) {
            // For example 0x67 & 0x1F is 7 in H.264, and (0x42 >> 1) & 0x3F is 33 in H.265, both
            // sequence parameter sets.
            const int type =
                coding == VideoCoding::H264 ? (data[unit] & 0x1F) : ((data[unit] >> 1) & 0x3F);
            const bool picture =
                coding == VideoCoding::H264 ? (type >= 1 && type <= 5) : (type < 32);
            // The search ends at the first coded picture, so later parameter sets do not count.
            if (picture)
                break;
            if (type == (coding == VideoCoding::H264 ? kH264Sps : kH265Sps)) {
                const auto rbsp = Unescape(data + unit + header, end - unit - header);
                const auto found =
                    coding == VideoCoding::H264 ? H264SpsSize(rbsp) : H265SpsSize(rbsp);
                if (found && (!largest || std::int64_t{found->width} * found->height >
                                              std::int64_t{largest->width} * largest->height))
                    largest = found;
            }
        }
        start = next;
    }
    return largest;
}

} // namespace qb::media
