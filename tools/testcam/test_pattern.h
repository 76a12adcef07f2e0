#pragma once
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

// The picture of the simulated camera. Fixed solid patches sit in the corners
// so that a test can probe a decoded frame; the middle shows the frame number
// and the time as text, a bar that moves with the frame number, and the frame
// number once more as a row of black and white cells. Behind them lies a still,
// textured scene, so that frames compress about as a real camera's view does.
// Regions are fractions of the frame, so the layout holds at any size
// (320 x 240 and up reads well).
namespace qb::testcam {

struct Rgb {
    std::uint8_t r;
    std::uint8_t g;
    std::uint8_t b;
};

// [x0, x1) x [y0, y1) as fractions of the width and height.
struct Region {
    double x0;
    double y0;
    double x1;
    double y1;
};

struct ColorPatch {
    const char* name;
    Region area;
    Rgb color;
};

inline constexpr ColorPatch kColorPatches[] = {
    {"red", {0.05, 0.05, 0.20, 0.25}, {255, 0, 0}},
    {"green", {0.80, 0.05, 0.95, 0.25}, {0, 255, 0}},
    {"blue", {0.05, 0.75, 0.20, 0.95}, {0, 0, 255}},
    {"white", {0.80, 0.75, 0.95, 0.95}, {255, 255, 255}},
};
inline constexpr Region kTextBand{0.25, 0.05, 0.75, 0.45};
inline constexpr Region kBarBand{0.05, 0.50, 0.95, 0.70};
inline constexpr Rgb kBarColor{255, 255, 0};
// The frame number's low bits, most significant first: white is 1, black 0.
inline constexpr Region kFrameBits{0.25, 0.78, 0.75, 0.92};
inline constexpr int kFrameBitCount = 16;

inline int FractionToPixel(double fraction, int size) {
    return static_cast<int>(fraction * size);
}

// The pixel at the middle of a region.
inline std::pair<int, int> RegionCentre(const Region& r, int width, int height) {
    return {static_cast<int>((r.x0 + r.x1) / 2 * width),
            static_cast<int>((r.y0 + r.y1) / 2 * height)};
}

// The pixel at the middle of frame-number cell `bit` (0 = most significant).
inline std::pair<int, int> FrameBitCentre(int bit, int width, int height) {
    const double cell = (kFrameBits.x1 - kFrameBits.x0) / kFrameBitCount;
    return {static_cast<int>((kFrameBits.x0 + cell * (bit + 0.5)) * width),
            static_cast<int>((kFrameBits.y0 + kFrameBits.y1) / 2 * height)};
}

class TestPattern {
public:
    // Renders the still scene once.
    TestPattern(int width, int height);

    int Width() const { return width_; }
    int Height() const { return height_; }
    // Draws frame `number` into width x height 4-byte B,G,R,X pixels, rows
    // packed; `timeText` is drawn under the number (digits, ':' and '.').
    void Render(std::uint8_t* pixels, std::uint64_t number, std::string_view timeText) const;

private:
    int width_;
    int height_;
    std::vector<std::uint8_t> scene_;
};

} // namespace qb::testcam
