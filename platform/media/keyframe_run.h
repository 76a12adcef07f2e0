#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/media/libav_handles.h"

namespace qb::media {

// The coded pictures since the last keyframe: all a decoder needs to make the
// newest picture, whenever it is asked. Pictures are kept by reference (no
// copy) and handed to the decoder once each; a keyframe starts a new run. A
// run that would hold more than its byte bound is dropped, and nothing is
// decodable again until the next keyframe.
class KeyframeRun {
public:
    struct Entry {
        libav::Packet packet;
        std::uint64_t sequence = 0;
    };

    explicit KeyframeRun(std::size_t maxBytes);

    // Takes over the packet's data; the packet is left empty.
    void Push(AVPacket& packet, std::uint64_t sequence);
    // Whether the run starts at a keyframe, so that its pictures decode.
    bool Decodable() const { return decodable_; }
    // Whether the decoder holds the state of an earlier run that was not fed
    // to its end, and must be flushed before this run goes in.
    bool DecoderStale() const { return stale_; }
    // The next entry not yet given to the decoder, counted as given from now
    // on; null when all have been.
    const Entry* NextToFeed();
    bool AllFed() const { return fed_ == entries_.size(); }
    // The sequence of the entry whose presentation time is `pts`, or of the
    // last one fed when none has it.
    std::uint64_t SequenceOf(std::int64_t pts) const;
    std::size_t Bytes() const { return bytes_; }
    void Clear();

private:
    std::size_t maxBytes_;
    std::vector<Entry> entries_;
    std::size_t fed_ = 0;
    std::size_t bytes_ = 0;
    bool decodable_ = false;
    bool stale_ = false;
};

} // namespace qb::media
