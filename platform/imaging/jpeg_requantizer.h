#pragma once
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>

#include "platform/imaging/ycbcr420.h"

namespace qb::imaging {

// Re-encodes a 4:2:0 JPEG at quality 100 from its DCT coefficients, without
// decoding the picture to samples and transforming it back: each coefficient
// is scaled from the JPEG's quantisation step to quality 100's (one), so the
// new file decodes to what the old one does, with no loss added. Only the
// cells drawn on (Redraw) go through samples. One per camera, one thread;
// its libjpeg objects are kept from frame to frame.
class JpegRequantizer {
public:
    JpegRequantizer();
    ~JpegRequantizer();
    JpegRequantizer(const JpegRequantizer&) = delete;
    JpegRequantizer& operator=(const JpegRequantizer&) = delete;

    // Reads the coefficients of an 8-bit YCbCr JPEG with 2 x 2 luma and 1 x 1
    // chroma sampling; the error text, empty on success. Damaged data that
    // still decodes (with a warning) counts as read.
    QString Read(std::span<const std::uint8_t> jpeg);
    // The size of the picture read.
    int Width() const;
    int Height() const;

    // Decodes the cell of kYcbcr420CellSize pixels a side at (column, row),
    // in cells, of the picture read, lets `draw` change its planes, and
    // transforms it back. The cell's planes hold the pixels from
    // (column, row) * kYcbcr420CellSize on; at the right and bottom edges,
    // some of them lie outside the picture.
    void Redraw(int column, int row, const std::function<void(const Ycbcr420& cell)>& draw);

    // The picture read, as a baseline JPEG of quality 100 (4:2:0), into
    // `jpeg`, whose buffer is kept from call to call; the error text, empty on
    // success. The coefficients read are used up.
    QString WriteInto(QByteArray& jpeg);

private:
    struct Codec;
    std::unique_ptr<Codec> codec_;
};

} // namespace qb::imaging
