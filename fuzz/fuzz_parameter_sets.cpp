// The reader of the picture size that H.264 and H.265 parameter sets announce,
// on any bytes a camera sends: the first byte chooses the coding, the rest is
// read as the stream's NAL units. A size it gives is a picture's size.
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_support.h"
#include "platform/media/parameter_sets.h"

using namespace qb::media;
using qb::fuzz::Check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    const VideoCoding coding = (data[0] & 1) != 0 ? VideoCoding::H265 : VideoCoding::H264;
    const auto found = AnnouncedPictureSize(coding, data + 1, size - 1);
    if (found)
        Check(found->width > 0 && found->height > 0, "a size of no pixels");
    return 0;
}
