// MultipartSplitter on any response body, fed once whole and once in the
// chunk sizes the input names; both must cut the same parts.
//
// Input: line 1 is the Content-Type value; line 2 holds decimal numbers, the
// part bound (0: 1 MiB) and then chunk sizes used in turn (none or 0: whole);
// the rest is the body.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "platform/media/multipart_splitter.h"

using qb::fuzz::Check;
using qb::media::MultipartSplitter;

namespace {

// Largest amount a splitter may hold between calls beyond the part bound:
// one piece of a delimited body, a header line and a boundary.
constexpr std::size_t kSlack = 64 * 1024 + 8 * 1024;

struct Input {
    std::string_view contentType;
    // Smaller than the player's bound, which only changes a number: a
    // Content-Length near the bound reserves that much for every part.
    std::size_t maxPart = std::size_t{1} << 20;
    std::vector<std::size_t> chunks;
    std::string_view body;
};

std::string_view TakeLine(std::string_view& data) {
    const std::size_t nl = data.find('\n');
    const std::string_view line = data.substr(0, nl);
    data.remove_prefix(nl == std::string_view::npos ? data.size() : nl + 1);
    return line;
}

std::vector<std::size_t> Numbers(std::string_view text) {
    std::vector<std::size_t> numbers;
    std::size_t value = 0;
    bool inNumber = false;
    for (char c : text) {
        if (c >= '0' && c <= '9') {
            if (value < 100'000'000)
                value = value * 10 + static_cast<std::size_t>(c - '0');
            inNumber = true;
        } else if (inNumber) {
            numbers.push_back(value);
            value = 0;
            inNumber = false;
        }
    }
    if (inNumber)
        numbers.push_back(value);
    return numbers;
}

Input Parse(std::string_view data) {
    Input in;
    in.contentType = TakeLine(data);
    std::vector<std::size_t> numbers = Numbers(TakeLine(data));
    if (!numbers.empty() && numbers.front() > 0 && numbers.front() < in.maxPart)
        in.maxPart = numbers.front();
    for (std::size_t i = 1; i < numbers.size() && i < 64; ++i)
        if (numbers[i] > 0)
            in.chunks.push_back(numbers[i]);
    in.body = data;
    return in;
}

struct Run {
    std::vector<std::vector<std::uint8_t>> parts;
    std::size_t dropped = 0;
};

Run Split(MultipartSplitter& splitter, const Input& in, const std::vector<std::size_t>& chunks) {
    Run run;
    const std::size_t droppedBefore = splitter.DroppedParts();
    splitter.Start(in.contentType);
    const auto sink = [&](std::vector<std::uint8_t>&& part) {
        Check(!part.empty(), "an empty part was handed out");
        Check(part.size() <= in.maxPart, "a part over the bound was handed out");
        run.parts.push_back(part);
        splitter.Recycle(std::move(part));
    };
    std::string_view rest = in.body;
    std::size_t turn = 0;
    while (!rest.empty()) {
        const std::size_t size = chunks.empty() ? rest.size() : chunks[turn++ % chunks.size()];
        const std::string_view piece = rest.substr(0, size);
        rest.remove_prefix(piece.size());
        splitter.Feed(piece, sink);
        Check(splitter.BufferedBytes() <= in.maxPart + kSlack + in.contentType.size(),
              "the splitter holds more than its bound");
    }
    splitter.Finish(sink);
    run.dropped = splitter.DroppedParts() - droppedBefore;
    return run;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const Input in = Parse(std::string_view(reinterpret_cast<const char*>(data), size));
    MultipartSplitter splitter(in.maxPart);
    const Run whole = Split(splitter, in, {});
    // The same splitter again: start() must forget the earlier response.
    const Run chunked = Split(splitter, in, in.chunks);
    Check(whole.parts == chunked.parts, "chunked feed cut other parts than a whole feed");
    Check(whole.dropped == chunked.dropped, "chunked feed dropped other parts than a whole feed");
    return 0;
}
