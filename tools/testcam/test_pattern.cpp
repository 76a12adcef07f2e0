/*
 * Paints the simulated camera's frames in two stages. The constructor computes the textured
 * background once into scene_; Render copies that into the caller's buffer and draws the patches,
 * frame number, time, moving bar and bit cells over it through a Canvas. Render changes no member,
 * so a frame depends only on the size, the number and the time text.
 */
#include "tools/testcam/test_pattern.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <string>

namespace qb::testcam {

namespace {

constexpr int kGlyphWidth = 5;
constexpr int kGlyphHeight = 7;

// 5 x 7 glyphs, one byte per row, bit 4 leftmost.
std::array<std::uint8_t, kGlyphHeight> Glyph(char c) {
    switch (c) {
    case '0':
        return {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E};
    case '1':
        return {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E};
    case '2':
        return {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F};
    case '3':
        return {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E};
    case '4':
        return {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02};
    case '5':
        return {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E};
    case '6':
        return {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E};
    case '7':
        return {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08};
    case '8':
        return {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E};
    case '9':
        return {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C};
    case ':':
        return {0x00, 0x0C, 0x0C, 0x00, 0x0C, 0x0C, 0x00};
    case '.':
        return {0x00, 0x00, 0x00, 0x00, 0x00, 0x0C, 0x0C};
    case '#':
        return {0x0A, 0x0A, 0x1F, 0x0A, 0x1F, 0x0A, 0x0A};
    // An unlisted character has no lit pixels but still takes up its width in Text.
    default:
        return {};
    }
}

class Canvas {
public:
    Canvas(std::uint8_t* pixels, int width, int height, int bytesPerLine)
        : pixels_(pixels), width_(width), height_(height), stride_(bytesPerLine) {}

    void Fill(int x0, int y0, int x1, int y1, Rgb c) {
        // Clamping to the canvas keeps the writes inside the buffer. The far edges are exclusive,
        // so a box with x1 <= x0 or y1 <= y0 draws nothing.
        x0 = std::clamp(x0, 0, width_);
        x1 = std::clamp(x1, 0, width_);
        y0 = std::clamp(y0, 0, height_);
        y1 = std::clamp(y1, 0, height_);
        for (int y = y0; y < y1; ++y) {
            std::uint8_t* p = pixels_ + static_cast<std::ptrdiff_t>(y) * stride_ + x0 * 4;
            for (int x = x0; x < x1; ++x, p += 4) {
                p[0] = c.b;
                p[1] = c.g;
                p[2] = c.r;
                p[3] = 0xFF;
            }
        }
    }

    void Fill(const Region& r, Rgb c) {
        Fill(FractionToPixel(r.x0, width_), FractionToPixel(r.y0, height_),
             FractionToPixel(r.x1, width_), FractionToPixel(r.y1, height_), c);
    }

    // Draws text centred in the box, as large as fits.
    void Text(std::string_view s, int x0, int y0, int x1, int y1, Rgb c) {
        if (s.empty())
            return;
        // Each character takes 6 columns, one of them a gap. "#123" in a 320 x 96 box has 24
        // columns, so the scale is min(320 / 24, 96 / 8) = min(13, 12) = 12, and the text starts
        // (320 - 288) / 2 = 16 pixels in.
        const int cols = static_cast<int>(s.size()) * (kGlyphWidth + 1);
        // The scale never drops below 1, so text too long for its box spills over both sides, and
        // Fill cuts it only at the canvas edge.
        const int scale = std::max(1, std::min((x1 - x0) / cols, (y1 - y0) / (kGlyphHeight + 1)));
        int x = x0 + ((x1 - x0) - cols * scale) / 2;
        const int y = y0 + ((y1 - y0) - kGlyphHeight * scale) / 2;
        for (char ch : s) {
            const auto rows = Glyph(ch);
            for (int row = 0; row < kGlyphHeight; ++row)
                for (int col = 0; col < kGlyphWidth; ++col)
                    if (rows[static_cast<std::size_t>(row)] & (0x10 >> col))
                        Fill(x + col * scale, y + row * scale, x + (col + 1) * scale,
                             y + (row + 1) * scale, c);
            x += (kGlyphWidth + 1) * scale;
        }
    }

    int Width() const { return width_; }
    int Height() const { return height_; }

private:
    std::uint8_t* pixels_;
    int width_;
    int height_;
    int stride_;
};

// Mixes a pixel's index into grain that looks random but is the same on each run, so the scene is
// repeatable. The unsigned arithmetic wraps by definition.
std::uint32_t Hash(std::uint32_t x) {
    x ^= x >> 16;
    x *= 0x7feb352du;
    x ^= x >> 15;
    x *= 0x846ca68bu;
    x ^= x >> 16;
    return x;
}

// The limit must come before the cast, since converting an out-of-range double to a byte is
// undefined.
std::uint8_t Clamp(double v) {
    return static_cast<std::uint8_t>(std::clamp(v, 0.0, 255.0));
}

} // namespace

TestPattern::TestPattern(int width, int height)
    : width_(width), height_(height), scene_(static_cast<std::size_t>(width) * height * 4) {
    // Waves and a little grain: about the detail, and so the JPEG size, of a
    // camera looking at a room.
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const double wave = 30 * std::sin(x * 0.045 + std::sin(y * 0.013) * 3) *
                                    std::cos(y * 0.061 + x * 0.007) +
                                15 * std::sin((x + y) * 0.21);
            // The hash modulo 9, less 4, adds grain from -4 to 4.
            const double v = 60 + 30.0 * x / width + wave +
                             static_cast<int>(Hash(static_cast<std::uint32_t>(y * width + x)) % 9) -
                             4;
            std::uint8_t* p = &scene_[(static_cast<std::size_t>(y) * width + x) * 4];
            p[0] = Clamp(v + 15 * std::cos(x * 0.01));
            p[1] = Clamp(v);
            p[2] = Clamp(v + 10 * std::sin(y * 0.02));
            p[3] = 0xFF;
        }
    }
}

void TestPattern::Render(std::uint8_t* pixels, std::uint64_t number,
                         std::string_view timeText) const {
    const int width = width_;
    const int height = height_;
    // Copying the whole scene also wipes the previous frame's bar and text when the caller reuses
    // a buffer, which must hold width * height * 4 bytes.
    std::memcpy(pixels, scene_.data(), scene_.size());
    Canvas canvas(pixels, width, height, width * 4);
    for (const ColorPatch& patch : kColorPatches)
        canvas.Fill(patch.area, patch.color);

    const int tx0 = FractionToPixel(kTextBand.x0, width);
    const int tx1 = FractionToPixel(kTextBand.x1, width);
    const int ty0 = FractionToPixel(kTextBand.y0, height);
    const int ty1 = FractionToPixel(kTextBand.y1, height);
    const int tmid = (ty0 + ty1) / 2;
    const Rgb ink{230, 230, 230};
    canvas.Text("#" + std::to_string(number), tx0, ty0, tx1, tmid, ink);
    canvas.Text(timeText, tx0, tmid, tx1, ty1, ink);

    const int bx0 = FractionToPixel(kBarBand.x0, width);
    const int bx1 = FractionToPixel(kBarBand.x1, width);
    const int barWidth = std::max(2, width / 25);
    // The modulus keeps the whole bar inside its band. At 640 wide the band runs from 32 to 608,
    // the bar is 25 wide, travel is 551 and step is 8; frame 70 gives 560 % 551 = 9, so the bar
    // starts at 41.
    const int travel = std::max(1, bx1 - bx0 - barWidth);
    const int step = std::max(1, width / 80);
    const int barX = bx0 + static_cast<int>((number * static_cast<std::uint64_t>(step)) %
                                            static_cast<std::uint64_t>(travel));
    canvas.Fill(barX, FractionToPixel(kBarBand.y0, height), barX + barWidth,
                FractionToPixel(kBarBand.y1, height), kBarColor);

    const double cell = (kFrameBits.x1 - kFrameBits.x0) / kFrameBitCount;
    for (int bit = 0; bit < kFrameBitCount; ++bit) {
        // Cell 0 takes bit 15 and cell 15 takes bit 0. Number 5 turns cells 13 and 15 white, and
        // number 65536 shows the same cells as 0.
        const bool on = (number >> (kFrameBitCount - 1 - bit)) & 1u;
        const Region r{kFrameBits.x0 + cell * bit, kFrameBits.y0, kFrameBits.x0 + cell * (bit + 1),
                       kFrameBits.y1};
        // Zero bits are painted too, so the scene never shows through a cell.
        canvas.Fill(r, on ? Rgb{255, 255, 255} : Rgb{0, 0, 0});
    }
}

} // namespace qb::testcam
