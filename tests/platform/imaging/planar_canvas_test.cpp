// Drawing on a 4:2:0 picture through a layer, whole or cell by cell.
#include <gtest/gtest.h>

#include <QPainter>
#include <vector>

#include "platform/imaging/planar_canvas.h"

namespace qb::imaging {
namespace {

// A picture's planes with a pattern in them, owned.
struct Planes {
    // Luma sides are rounded up to even and chroma has half of each: 99 x 61 gives 100 x 62 = 6200
    // luma samples and 1550 each for blue and red. luma has to be declared before blue and red,
    // whose sizes are taken from it.
    Planes(int width, int height)
        : width(width), height(height), luma(std::size_t((width + 1) & ~1) * ((height + 1) & ~1)),
          blue(luma.size() / 4), red(luma.size() / 4) {
        for (std::size_t i = 0; i < luma.size(); ++i)
            luma[i] = static_cast<std::uint8_t>(i * 7);
        for (std::size_t i = 0; i < blue.size(); ++i) {
            blue[i] = static_cast<std::uint8_t>(100 + i % 50);
            red[i] = static_cast<std::uint8_t>(160 - i % 40);
        }
    }
    // The result points into the vectors, so it is good as long as this object lives and they keep
    // their size. It carries the true width and height beside the even stride.
    Ycbcr420 Picture() {
        const int evenWidth = (width + 1) & ~1;
        return {width,
                height,
                {luma.data(), blue.data(), red.data()},
                {evenWidth, evenWidth / 2, evenWidth / 2}};
    }
    bool operator==(const Planes&) const = default;

    int width, height;
    std::vector<std::uint8_t> luma, blue, red;
};

PlanarLayer Scribble(QSize picture) {
    // The smoothed line, the half-transparent fill and its fractional edge give partly covered
    // pixels, and the layer starts at odd coordinates, so blending has to deal with chroma samples
    // that are covered in part.
    return DrawPlanarLayer(picture, QRect(3, 5, 70, 41), [](QPainter& painter) {
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(QColor(250, 40, 20), 3));
        painter.drawLine(QPointF(4, 6), QPointF(70, 44));
        painter.fillRect(QRectF(50, 8, 9.5, 5), QColor(20, 200, 90, 128));
    });
}

TEST(PlanarLayer, NotesTheCellsItInks) {
    const PlanarLayer layer =
        DrawPlanarLayer(QSize(99, 61), QRect(3, 3, 90, 50), [](QPainter& painter) {
            painter.fillRect(QRect(20, 3, 16, 6), Qt::red);   // cells (1, 0) and (2, 0)
            painter.fillRect(QRect(60, 40, 2, 2), Qt::green); // cell (3, 2)
            painter.fillRect(QRect(95, 55, 4, 4), Qt::blue);  // outside the layer
        });
    // Painter coordinates are those of the picture: x from 20 to 35 spans cells 1 and 2, and (60,
    // 40) / 16 gives (3, 2). The list is compared in order, row by row.
    EXPECT_EQ(layer.inkedCells, (std::vector<QPoint>{{1, 0}, {2, 0}, {3, 2}}));
    EXPECT_TRUE(
        DrawPlanarLayer(QSize(99, 61), QRect(3, 5, 70, 41), [](QPainter&) {}).inkedCells.empty());
}

TEST(PlanarLayer, BlendingCellByCellGivesWhatBlendingWholeDoes) {
    for (const QSize size : {QSize(99, 61), QSize(64, 48), QSize(73, 45)}) {
        SCOPED_TRACE(size.width());
        const PlanarLayer layer = Scribble(size);
        Planes whole(size.width(), size.height());
        Planes cells = whole;
        const Planes untouched = whole;
        BlendPlanarLayer(whole.Picture(), layer);
        // If the layer drew nothing, the comparison at the end would hold without proving
        // anything.
        ASSERT_NE(whole, untouched);
        // Each cell copied out, blended as a part and copied back.
        constexpr int kCell = kYcbcr420CellSize;
        const Ycbcr420 picture = cells.Picture();
        for (int cy = 0; cy * kCell < size.height(); ++cy) {
            for (int cx = 0; cx * kCell < size.width(); ++cx) {
                std::uint8_t y[kCell * kCell], cb[kCell * kCell / 4], cr[kCell * kCell / 4];
                // The copy covers the padding as well: for 99 x 61 the last cell is 4 x 14
                // samples, while the part handed to the blend below is 3 x 13.
                const int w = std::min(kCell, picture.stride[0] - cx * kCell);
                const int h = std::min(kCell, ((size.height() + 1) & ~1) - cy * kCell);
                auto copy = [&](bool out) {
                    for (int r = 0; r < h; ++r) {
                        std::uint8_t* at =
                            picture.plane[0] + (cy * kCell + r) * picture.stride[0] + cx * kCell;
                        out ? std::copy(at, at + w, y + r * kCell)
                            : std::copy(y + r * kCell, y + r * kCell + w, at);
                    }
                    for (int r = 0; r < h / 2; ++r)
                        for (int c = 1; c < 3; ++c) {
                            std::uint8_t* at = picture.plane[c] +
                                               (cy * kCell / 2 + r) * picture.stride[c] +
                                               cx * kCell / 2;
                            // r * kCell / 2 is r rows of 8, matching the stride given for the
                            // chroma buffers below.
                            std::uint8_t* mine = (c == 1 ? cb : cr) + r * kCell / 2;
                            out ? std::copy(at, at + w / 2, mine)
                                : std::copy(mine, mine + w / 2, at);
                        }
                };
                copy(true);
                const Ycbcr420 part{std::min(kCell, size.width() - cx * kCell),
                                    std::min(kCell, size.height() - cy * kCell),
                                    {y, cb, cr},
                                    {kCell, kCell / 2, kCell / 2}};
                // The offset tells the blend where in the layer's picture this part lies.
                BlendPlanarLayer(part, QPoint(cx * kCell, cy * kCell), layer);
                copy(false);
            }
        }
        EXPECT_EQ(cells, whole);
    }
}

TEST(PlanarLayer, APictureOfAnotherSizeIsLeftAsItIs) {
    const PlanarLayer layer = Scribble(QSize(99, 61));
    // One column narrower than the picture the layer was drawn for.
    Planes other(98, 61);
    const Planes before = other;
    BlendPlanarLayer(other.Picture(), layer);
    EXPECT_EQ(other, before);
}

} // namespace
} // namespace qb::imaging
