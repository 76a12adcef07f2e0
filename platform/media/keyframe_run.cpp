#include "platform/media/keyframe_run.h"

namespace qb::media {

KeyframeRun::KeyframeRun(std::size_t maxBytes) : maxBytes_(maxBytes) {}

void KeyframeRun::Push(AVPacket& packet, std::uint64_t sequence) {
    const bool key = (packet.flags & AV_PKT_FLAG_KEY) != 0;
    if (key) {
        // Pictures of the old run that the decoder never saw leave it behind.
        stale_ = stale_ || !AllFed();
        entries_.clear();
        fed_ = 0;
        bytes_ = 0;
        decodable_ = true;
    }
    const auto size = static_cast<std::size_t>(packet.size);
    if (!decodable_ || bytes_ + size > maxBytes_) {
        // Before the first keyframe nothing decodes; past the bound nothing
        // more is kept. Either way the next keyframe starts again.
        if (decodable_) {
            stale_ = stale_ || !AllFed();
            entries_.clear();
            fed_ = 0;
            bytes_ = 0;
            decodable_ = false;
        }
        av_packet_unref(&packet);
        return;
    }
    libav::Packet kept(av_packet_alloc());
    if (!kept) {
        av_packet_unref(&packet);
        return;
    }
    av_packet_move_ref(kept.get(), &packet);
    bytes_ += size;
    entries_.push_back({std::move(kept), sequence});
}

const KeyframeRun::Entry* KeyframeRun::NextToFeed() {
    if (!decodable_ || fed_ == entries_.size())
        return nullptr;
    if (fed_ == 0)
        stale_ = false; // fed from its keyframe on, after any flush
    return &entries_[fed_++];
}

std::uint64_t KeyframeRun::SequenceOf(std::int64_t pts) const {
    for (std::size_t i = fed_; i > 0; --i) {
        if (entries_[i - 1].packet->pts == pts)
            return entries_[i - 1].sequence;
    }
    return fed_ > 0 ? entries_[fed_ - 1].sequence : 0;
}

void KeyframeRun::Clear() {
    entries_.clear();
    fed_ = 0;
    bytes_ = 0;
    decodable_ = false;
    stale_ = true;
}

} // namespace qb::media
