#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace qb::media {

// Largest part kept; a bigger one is dropped so that a broken or hostile
// stream cannot make us hold unbounded memory.
inline constexpr std::size_t kMaxPartSize = std::size_t{32} << 20;

// Cuts an HTTP response body into JPEG parts: multipart/x-mixed-replace (the
// usual camera stream) or a single image/jpeg. Pure byte handling, fed in
// pieces of any size; memory stays below the part bound plus one read.
class MultipartSplitter {
public:
    enum class Kind { Multipart, SingleImage, Unsupported };
    using PartSink = std::function<void(std::vector<std::uint8_t>&& part)>;

    explicit MultipartSplitter(std::size_t maxPartSize = kMaxPartSize);

    // Starts a new response with this Content-Type header value. A multipart
    // type without a boundary parameter learns it from the first "--" line.
    Kind Start(std::string_view contentType);
    Kind ContentKind() const { return kind_; }

    void Feed(std::string_view data, const PartSink& sink);
    // End of the body: a single image, or a last part without a closing
    // boundary, is handed out now.
    void Finish(const PartSink& sink);

    // Hands back the buffer of a part that is no longer needed; the next part
    // is collected in it, which spares an allocation per frame.
    void Recycle(std::vector<std::uint8_t>&& buffer);

    std::size_t DroppedParts() const { return dropped_; }
    // Bytes held between calls (for checks of the memory bound).
    std::size_t BufferedBytes() const { return line_.size() + body_.size(); }
    // Bytes reserved, kept buffers included.
    std::size_t ReservedBytes() const {
        return line_.capacity() + body_.capacity() + spare_.capacity();
    }

private:
    enum class State { SeekBoundary, Headers, BodyLength, BodyDelimited, Discard };
    enum class Match { Yes, No, NeedMore };

    void FeedMultipart(std::string_view data, const PartSink& sink);
    std::size_t ConsumeLines(std::string_view data);
    void HandleLine(std::string_view line);
    bool IsBoundaryLine(std::string_view line);
    Match BoundaryAt(std::size_t pos) const;
    std::size_t ScanDelimited();
    void EmitPart(const PartSink& sink);
    void BeginBody();

    std::size_t maxPartSize_;
    Kind kind_ = Kind::Unsupported;
    State state_ = State::SeekBoundary;
    std::string boundary_;
    std::string line_;      // incomplete line of the line-oriented states
    bool skipLine_ = false; // rest of an overlong line is ignored
    std::vector<std::uint8_t> body_;
    std::vector<std::uint8_t> spare_; // a recycled buffer for the next part
    std::size_t contentLength_ = 0;
    bool haveLength_ = false;
    std::size_t scanPos_ = 0; // delimited body: where the boundary search resumes
    std::size_t dropped_ = 0;
};

} // namespace qb::media
