#include "platform/media/display_scaler.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include <gtest/gtest.h>

using namespace qb::media;

namespace {

using Filter = DisplayScaler::Filter;
using Kernel = DisplayScaler::Kernel;

// Planes of a picture of `size` with chroma subsampled by `sub` (1 or 2) in
// each direction, or grey; filled by `fill(plane, x, y)`.
template <typename Fill>
YcbcrPlanes MakePlanes(PixelSize size, int subX, int subY, bool grey, Fill fill) {
    YcbcrPlanes p;
    p.size = size;
    p.count = grey ? 1 : 3;
    std::size_t total = 0;
    for (int c = 0; c < p.count; ++c) {
        const PixelSize s =
            c == 0 ? size
                   : PixelSize{(size.width + subX - 1) / subX, (size.height + subY - 1) / subY};
        p.planeSize[c] = s;
        p.stride[c] = s.width + 3; // rows with padding, as a decoder may give them
        total += static_cast<std::size_t>(p.stride[c]) * static_cast<std::size_t>(s.height);
    }
    p.buffer.assign(total, 0);
    std::size_t offset = 0;
    for (int c = 0; c < p.count; ++c) {
        std::uint8_t* plane = p.buffer.data() + offset;
        p.data[c] = plane;
        for (int y = 0; y < p.planeSize[c].height; ++y)
            for (int x = 0; x < p.planeSize[c].width; ++x)
                plane[y * p.stride[c] + x] = fill(c, x, y);
        offset +=
            static_cast<std::size_t>(p.stride[c]) * static_cast<std::size_t>(p.planeSize[c].height);
    }
    return p;
}

YcbcrPlanes RandomPlanes(PixelSize size, int subX, int subY, bool grey, unsigned seed) {
    std::mt19937 random(seed);
    return MakePlanes(size, subX, subY, grey,
                      [&](int, int, int) { return static_cast<std::uint8_t>(random() & 0xFF); });
}

std::vector<std::uint8_t> Scale(const YcbcrPlanes& planes, PixelSize out, Filter filter,
                                Kernel kernel) {
    // Rows a little longer than the pixels, as a widget's image may have them.
    const int bytesPerLine = out.width * 4 + 8;
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(bytesPerLine) * out.height + 4, 0xAB);
    DisplayScaler scaler(kernel);
    scaler.Scale(planes, out, filter, pixels.data(), bytesPerLine);
    return pixels;
}

// The plane value at output pixel (x, y), bilinear with sample centres lined
// up, computed plainly in floating point.
double Sample(const YcbcrPlanes& p, int c, PixelSize out, int x, int y) {
    const PixelSize s = p.planeSize[c];
    const auto at = [&](int px, int py) {
        px = std::clamp(px, 0, s.width - 1);
        py = std::clamp(py, 0, s.height - 1);
        return static_cast<double>(p.data[c][py * p.stride[c] + px]);
    };
    const double sx = std::clamp((x + 0.5) * s.width / out.width - 0.5, 0.0, s.width - 1.0);
    const double sy = std::clamp((y + 0.5) * s.height / out.height - 0.5, 0.0, s.height - 1.0);
    const int x0 = static_cast<int>(sx);
    const int y0 = static_cast<int>(sy);
    const double fx = sx - x0;
    const double fy = sy - y0;
    return (at(x0, y0) * (1 - fx) + at(x0 + 1, y0) * fx) * (1 - fy) +
           (at(x0, y0 + 1) * (1 - fx) + at(x0 + 1, y0 + 1) * fx) * fy;
}

struct Rgb {
    double r, g, b;
};

Rgb Reference(const YcbcrPlanes& p, PixelSize out, int x, int y) {
    const double luma = Sample(p, 0, out, x, y);
    const double cb = p.count == 3 ? Sample(p, 1, out, x, y) - 128 : 0;
    const double cr = p.count == 3 ? Sample(p, 2, out, x, y) - 128 : 0;
    const auto clamp = [](double v) { return std::clamp(v, 0.0, 255.0); };
    return {clamp(luma + 1.402 * cr), clamp(luma - 0.344136 * cb - 0.714136 * cr),
            clamp(luma + 1.772 * cb)};
}

} // namespace

TEST(DisplayScaler, EveryKernelGivesThePortablePixels) {
    const struct {
        PixelSize from;
        int subX, subY;
        bool grey;
        PixelSize to;
    } cases[] = {
        {{1280, 720}, 2, 2, false, {906, 510}}, // a 720p frame in a dialog
        {{640, 360}, 2, 2, false, {906, 510}},  // enlarged
        {{320, 240}, 2, 1, false, {161, 121}},  // 4:2:2, shrunk by almost 2
        {{97, 61}, 1, 1, false, {96, 60}},      // 4:4:4, odd sizes
        {{100, 80}, 2, 2, true, {33, 17}},      // grey; columns too far apart for one load
        {{1, 1}, 2, 2, false, {5, 3}},          {{64, 48}, 2, 2, false, {1, 1}},
    };
    for (const auto& c : cases) {
        const YcbcrPlanes planes = RandomPlanes(c.from, c.subX, c.subY, c.grey, 7);
        for (const Filter filter : {Filter::Bilinear, Filter::Nearest}) {
            const auto portable = Scale(planes, c.to, filter, Kernel::Portable);
            for (const Kernel kernel : {Kernel::Avx2, Kernel::Ssse3}) {
                if (!DisplayScaler::Supported(kernel))
                    continue;
                EXPECT_EQ(Scale(planes, c.to, filter, kernel), portable)
                    << c.from.width << "x" << c.from.height << " to " << c.to.width << "x"
                    << c.to.height << " kernel " << static_cast<int>(kernel) << " filter "
                    << static_cast<int>(filter);
            }
        }
    }
}

TEST(DisplayScaler, BilinearMatchesAPlainReference) {
    // Sampling positions, chroma siting and colour conversion against a plain
    // floating-point computation. Weights in 64ths and two roundings per plane
    // give up to about 1.5 per plane, which the conversion enlarges by up to 1.8.
    const struct {
        PixelSize from;
        int subX, subY;
        bool grey;
        PixelSize to;
    } cases[] = {
        {{1280, 720}, 2, 2, false, {906, 510}},
        {{160, 120}, 2, 2, false, {300, 223}},
        {{90, 70}, 2, 1, false, {61, 47}},
        {{50, 40}, 1, 1, true, {77, 21}},
    };
    for (const auto& c : cases) {
        // Smooth content, as pictures are: random values would test the rounding only.
        const YcbcrPlanes planes =
            MakePlanes(c.from, c.subX, c.subY, c.grey, [](int p, int x, int y) {
                return static_cast<std::uint8_t>(128 +
                                                 100 * std::sin(0.05 * x * (p + 1) + 0.07 * y));
            });
        const auto pixels = Scale(planes, c.to, Filter::Bilinear, Kernel::Portable);
        const int bytesPerLine = c.to.width * 4 + 8;
        double worst = 0;
        for (int y = 0; y < c.to.height; ++y) {
            for (int x = 0; x < c.to.width; ++x) {
                const std::uint8_t* px = pixels.data() + y * bytesPerLine + 4 * x;
                const Rgb want = Reference(planes, c.to, x, y);
                worst = std::max({worst, std::abs(px[2] - want.r), std::abs(px[1] - want.g),
                                  std::abs(px[0] - want.b)});
                ASSERT_EQ(px[3], 0xFF);
            }
            // Nothing is written past the row.
            ASSERT_EQ(pixels[static_cast<std::size_t>(y * bytesPerLine + c.to.width * 4)], 0xAB);
        }
        EXPECT_LE(worst, 4.0) << c.from.width << "x" << c.from.height << " to " << c.to.width << "x"
                              << c.to.height;
    }
}

TEST(DisplayScaler, NearestTakesWholeSamples) {
    // Column x of the source holds x, row y holds 200 - y: every output pixel
    // must be one source sample, the one under its centre.
    const PixelSize from{40, 30};
    const YcbcrPlanes planes = MakePlanes(from, 1, 1, true, [](int, int x, int y) {
        return static_cast<std::uint8_t>(y % 2 == 0 ? x : 200 - y);
    });
    const PixelSize to{25, 70};
    for (const Kernel kernel : {Kernel::Portable, Kernel::Ssse3, Kernel::Avx2}) {
        if (!DisplayScaler::Supported(kernel))
            continue;
        const auto pixels = Scale(planes, to, Filter::Nearest, kernel);
        for (int y = 0; y < to.height; ++y) {
            for (int x = 0; x < to.width; ++x) {
                const int sx = (2 * x + 1) * from.width / (2 * to.width);
                const int sy = (2 * y + 1) * from.height / (2 * to.height);
                const int want = sy % 2 == 0 ? sx : 200 - sy;
                ASSERT_EQ(pixels[static_cast<std::size_t>(y * (to.width * 4 + 8) + 4 * x)], want)
                    << "at " << x << "," << y;
            }
        }
    }
}

TEST(DisplayScaler, FlatColourStaysExactToTheEdges) {
    // JPEG's red: any sample taken from outside the planes would show.
    const YcbcrPlanes planes = MakePlanes({321, 179}, 2, 2, false, [](int c, int, int) {
        return static_cast<std::uint8_t>(c == 0 ? 76 : c == 1 ? 85 : 255);
    });
    for (const Kernel kernel : {Kernel::Portable, Kernel::Ssse3, Kernel::Avx2}) {
        if (!DisplayScaler::Supported(kernel))
            continue;
        for (const PixelSize to : {PixelSize{200, 111}, PixelSize{640, 357}}) {
            const auto pixels = Scale(planes, to, Filter::Bilinear, kernel);
            for (int y = 0; y < to.height; ++y) {
                for (int x = 0; x < to.width; ++x) {
                    const std::uint8_t* px = pixels.data() + y * (to.width * 4 + 8) + 4 * x;
                    ASSERT_GE(px[2], 253) << x << "," << y;
                    ASSERT_LE(px[1], 1) << x << "," << y;
                    ASSERT_LE(px[0], 1) << x << "," << y;
                }
            }
        }
    }
}

TEST(DisplayScaler, RowsOfThePictureAreThoseOfTheWhole) {
    // A view repaints only what needs it: any band of rows must be the same
    // pixels as the whole picture's, and nothing outside the band is written.
    const YcbcrPlanes planes = RandomPlanes({640, 360}, 2, 2, false, 11);
    const PixelSize to{453, 255};
    const int bytesPerLine = to.width * 4;
    for (const Kernel kernel : {Kernel::Portable, Kernel::Ssse3, Kernel::Avx2}) {
        if (!DisplayScaler::Supported(kernel))
            continue;
        DisplayScaler scaler(kernel);
        std::vector<std::uint8_t> whole(static_cast<std::size_t>(bytesPerLine) * to.height);
        scaler.Scale(planes, to, Filter::Bilinear, whole.data(), bytesPerLine);
        const struct {
            int first, count;
            int written; // rows from `first` on that must be written
        } bands[] = {{0, 1, 1}, {100, 30, 30}, {240, 40, 15}, {254, 1, 1}, {255, 5, 0}};
        for (const auto& band : bands) {
            std::vector<std::uint8_t> rows(
                static_cast<std::size_t>(bytesPerLine) * (band.count + 1), 0xAB);
            scaler.ScaleRows(planes, to, Filter::Bilinear, band.first, band.count, rows.data(),
                             bytesPerLine);
            const auto rowBytes = static_cast<std::size_t>(bytesPerLine);
            for (int r = 0; r <= band.count; ++r) {
                const auto* got = rows.data() + r * rowBytes;
                if (r < band.written)
                    ASSERT_TRUE(
                        std::equal(got, got + rowBytes, whole.data() + (band.first + r) * rowBytes))
                        << "row " << band.first + r << " of band at " << band.first;
                else
                    ASSERT_TRUE(std::all_of(got, got + rowBytes, [](auto v) { return v == 0xAB; }))
                        << "row " << r << " after band at " << band.first << " was written";
            }
        }
    }
}
