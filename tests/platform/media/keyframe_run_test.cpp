#include "platform/media/keyframe_run.h"

#include <vector>

#include <gtest/gtest.h>

using namespace qb::media;

namespace {

// Pushes a coded picture of `bytes` bytes, a keyframe or not, at this pts.
void Push(KeyframeRun& run, std::uint64_t sequence, bool key, int bytes = 100) {
    libav::Packet packet(av_packet_alloc());
    ASSERT_EQ(av_new_packet(packet.get(), bytes), 0);
    packet->flags = key ? AV_PKT_FLAG_KEY : 0;
    packet->pts = static_cast<std::int64_t>(sequence) * 3600;
    run.Push(*packet, sequence);
    EXPECT_EQ(packet->size, 0) << "the run takes the packet's data";
}

std::vector<std::uint64_t> Feed(KeyframeRun& run) {
    std::vector<std::uint64_t> fed;
    while (const KeyframeRun::Entry* entry = run.NextToFeed())
        fed.push_back(entry->sequence);
    return fed;
}

} // namespace

TEST(KeyframeRun, KeepsThePicturesSinceTheLastKeyframeAndFeedsEachOnce) {
    KeyframeRun run(1 << 20);
    Push(run, 1, false); // before any keyframe: nothing decodes
    EXPECT_FALSE(run.Decodable());
    EXPECT_TRUE(Feed(run).empty());
    Push(run, 2, true);
    Push(run, 3, false);
    EXPECT_TRUE(run.Decodable());
    EXPECT_EQ(Feed(run), (std::vector<std::uint64_t>{2, 3}));
    Push(run, 4, false);
    EXPECT_EQ(Feed(run), (std::vector<std::uint64_t>{4}));
    EXPECT_EQ(run.SequenceOf(3 * 3600), 3u);
    EXPECT_EQ(run.SequenceOf(99), 4u) << "unknown: the last fed";
    // All was fed: the decoder goes on into the next run as it is.
    Push(run, 5, true);
    EXPECT_FALSE(run.DecoderStale());
    EXPECT_EQ(Feed(run), (std::vector<std::uint64_t>{5}));
}

TEST(KeyframeRun, ARunLeftUnfedMakesTheDecoderStaleUntilTheNextIsFedFromItsKeyframe) {
    KeyframeRun run(1 << 20);
    Push(run, 1, true);
    Push(run, 2, false);
    EXPECT_EQ(Feed(run).size(), 2u);
    Push(run, 3, false); // not fed: nobody asked
    Push(run, 4, true);
    EXPECT_TRUE(run.DecoderStale());
    Push(run, 5, false);
    EXPECT_EQ(Feed(run), (std::vector<std::uint64_t>{4, 5}));
    EXPECT_FALSE(run.DecoderStale());
}

TEST(KeyframeRun, ARunPastItsBoundIsDroppedUntilTheNextKeyframe) {
    KeyframeRun run(250);
    Push(run, 1, true);
    Push(run, 2, false);
    Push(run, 3, false); // 300 bytes: over the bound
    EXPECT_FALSE(run.Decodable());
    EXPECT_TRUE(Feed(run).empty());
    EXPECT_EQ(run.Bytes(), 0u);
    Push(run, 4, false);
    EXPECT_FALSE(run.Decodable());
    Push(run, 5, true);
    EXPECT_TRUE(run.Decodable());
    EXPECT_TRUE(run.DecoderStale());
    EXPECT_EQ(Feed(run), (std::vector<std::uint64_t>{5}));
}
