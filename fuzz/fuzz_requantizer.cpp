// JpegRequantizer on any bytes, as a camera's frame: a refused frame says
// why; an accepted one, with cells drawn on at its corners and beyond, is
// written as a 4:2:0 JPEG of the same size that TurboJPEG decodes.
#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include <turbojpeg.h>

#include "fuzz/fuzz_support.h"
#include "platform/imaging/jpeg_requantizer.h"

using namespace qb::imaging;
using qb::fuzz::Check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static JpegRequantizer requantizer; // kept from frame to frame, as a camera keeps one
    const QString error = requantizer.Read(std::span(data, size));
    if (!error.isEmpty()) {
        // The object outlives the frame, so a refusal must also clear the size an earlier accepted
        // frame left.
        Check(requantizer.Width() == 0 && requantizer.Height() == 0, "a refused frame has a size");
        return 0;
    }
    const int width = requantizer.Width();
    const int height = requantizer.Height();
    Check(width > 0 && height > 0, "an accepted frame without pixels");
    // Rounds up, so a partly filled cell at the right or bottom edge counts: were the cell 16
    // pixels, a width of 17 would give (17 + 15) / 16 = 2 columns.
    const int columns = (width + kYcbcr420CellSize - 1) / kYcbcr420CellSize;
    const int rows = (height + kYcbcr420CellSize - 1) / kYcbcr420CellSize;
    // The first and last cells, then one just past the right edge and one off both the left and
    // bottom edges; the last two must not reach the callback. In a one-cell picture the first two
    // coincide and that cell is drawn twice.
    for (const std::pair<int, int> at : {std::pair{0, 0}, std::pair{columns - 1, rows - 1},
                                         std::pair{columns, 0}, std::pair{-1, rows}}) {
        const int column = at.first;
        const int row = at.second;
        requantizer.Redraw(column, row, [&](const Ycbcr420& cell) {
            Check(column >= 0 && column < columns && row >= 0 && row < rows,
                  "a cell outside the picture was drawn");
            Check(cell.width > 0 && cell.width <= kYcbcr420CellSize && cell.height > 0 &&
                      cell.height <= kYcbcr420CellSize,
                  "a cell of the wrong size");
            // Flipping the top bit moves each luma sample by 128, so none keeps its value.
            for (int y = 0; y < cell.height; ++y)
                for (int x = 0; x < cell.width; ++x)
                    cell.plane[0][y * cell.stride[0] + x] ^= 0x80;
            // Chroma has half the samples each way, rounded up: a cell 5 wide has 3.
            for (int c = 1; c < 3; ++c)
                for (int y = 0; y < (cell.height + 1) / 2; ++y)
                    for (int x = 0; x < (cell.width + 1) / 2; ++x)
                        cell.plane[c][y * cell.stride[c] + x] = 255;
        });
    }
    QByteArray out;
    Check(requantizer.WriteInto(out).isEmpty(), "an accepted frame was not written");

    tjhandle decoder = tjInitDecompress();
    int w = 0, h = 0, subsampling = -1, colorspace = -1;
    const auto* bytes = reinterpret_cast<const unsigned char*>(out.constData());
    const auto length = static_cast<unsigned long>(out.size());
    Check(tjDecompressHeader3(decoder, bytes, length, &w, &h, &subsampling, &colorspace) == 0,
          "the file written has no header TurboJPEG reads");
    Check(w == width && h == height, "the file written has another size");
    // Must hold before the buffer below is sized, as that size assumes 4:2:0.
    Check(subsampling == TJSAMP_420 && colorspace == TJCS_YCbCr, "the file written is not 4:2:0");
    // A row padding of 1 means none; the decode call must be given the same width, padding and
    // height.
    std::vector<unsigned char> planes(tjBufSizeYUV2(w, 1, h, TJSAMP_420));
    Check(tjDecompressToYUV2(decoder, bytes, length, planes.data(), w, 1, h, 0) == 0,
          "the file written does not decode");
    tjDestroy(decoder);
    return 0;
}
