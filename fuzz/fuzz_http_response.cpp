// What a camera's answer goes through before it is a frame: the response
// head line by line (ResponseHead), the body cut into parts
// (MultipartSplitter, as the head's Content-Type says) and each part's JPEG
// header (InspectPart: JpegDecoder::readHeader and the frame-size bound). The
// newest picture is kept as the stream keeps it, while its buffer is out of
// the splitter's hands, and at the end its header is read again as a save
// reads the frame it is handed: the same picture, within the bound.
//
// Input: a raw HTTP response. Lines up to the empty line that ends a
// successful head are handed over one at a time, as libcurl does; a head that
// is not successful is followed by the next head. The rest is the body.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "platform/media/frame_limit.h"
#include "platform/media/jpeg_decoder.h"
#include "platform/media/multipart_splitter.h"
#include "platform/media/response_head.h"

using namespace qb::media;
using qb::fuzz::Check;

namespace {

// libcurl hands the body over in reads of up to its buffer size.
constexpr std::size_t kRead = 16 * 1024;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    ResponseHead head;
    bool ended = false;
    while (!rest.empty() && !ended) {
        const std::size_t nl = rest.find('\n');
        const std::size_t length = nl == std::string_view::npos ? rest.size() : nl + 1;
        ended = head.Take(rest.substr(0, length)) && head.Success();
        Check(head.status >= 0 && head.status <= 999, "a status of more than three digits");
        rest.remove_prefix(length);
    }
    if (!ended)
        return 0;

    static JpegDecoder decoder;
    static JpegDecoder saver; // a save's own decoder, as each camera's composer has one
    std::vector<std::uint8_t> newest;
    PixelSize newestSize;
    MultipartSplitter splitter(1 << 20);
    if (splitter.Start(head.contentType) == MultipartSplitter::Kind::Unsupported)
        return 0;
    const auto sink = [&](std::vector<std::uint8_t>&& part) {
        const PartHeader header = InspectPart(decoder, part.data(), part.size());
        const std::int64_t pixels = std::int64_t{header.size.width} * header.size.height;
        switch (header.kind) {
        case PartKind::Picture:
            Check(header.size.width > 0 && header.size.height > 0, "a frame without pixels");
            Check(pixels <= kMaxFramePixels, "a frame over the pixel limit is kept");
            // It takes the slot; the buffer it replaces goes back to the splitter.
            std::swap(newest, part);
            newestSize = header.size;
            break;
        case PartKind::TooLarge:
            Check(pixels > kMaxFramePixels, "a frame within the limit is refused");
            break;
        case PartKind::NotAPicture:
            Check(!decoder.ReadHeader(part.data(), part.size()), "a picture is not kept");
            break;
        }
        splitter.Recycle(std::move(part));
    };
    while (!rest.empty()) {
        splitter.Feed(rest.substr(0, kRead), sink);
        rest.remove_prefix(std::min(rest.size(), kRead));
    }
    splitter.Finish(sink);
    if (!newest.empty()) {
        const PartHeader saved = InspectPart(saver, newest.data(), newest.size());
        Check(saved.kind == PartKind::Picture && saved.size == newestSize,
              "the newest frame is not the picture it was kept as");
    }
    return 0;
}
