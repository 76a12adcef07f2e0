/*
 * Checks that a splitter of multipart streams gives back exactly the picture bodies put into it,
 * wherever the incoming bytes are cut. Part builds the wire form of one body, Cases pairs whole
 * streams with the bodies expected from them, and Split and SplitInPieces drive a splitter through
 * a stream. The order of calls is Start with the content type, Feed for each chunk, then Finish,
 * with completed parts handed to a sink. Further tests set a part bound and check what is dropped,
 * how much stays buffered and how single images and unsupported types are treated.
 */
#include "platform/media/multipart_splitter.h"

#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

using namespace qb::media;

namespace {

using Parts = std::vector<std::string>;

// Bodies that look like pictures and hold line ends, dashes and near-boundaries.
const std::string kA = "\xFF\xD8 first\r\n--myboundar\r\n-- x\n\xFF\xD9";
// The explicit length of 7 keeps the zero byte: built from a plain C string, the text would end
// after its first two bytes.
const std::string kB = std::string("\xFF\xD8\x00\x0A\x0D\x2D\x2D", 7) + "second\n--my\xFF\xD9";
const std::string kC = "\xFF\xD8third--myboundary-not-at-line-start\xFF\xD9";

// Content-Length counts the body alone, so the line end after it belongs to the delimiter and must
// not turn up in the part. Without a length nothing here marks where the body stops: the next
// boundary or the end of the stream has to.
std::string Part(const std::string& body, bool length, const char* eol = "\r\n",
                 const char* dashes = "--", const char* boundary = "myboundary") {
    std::string s = std::string(dashes) + boundary + eol + "Content-Type: image/jpeg" + eol;
    if (length)
        s += "Content-Length: " + std::to_string(body.size()) + eol;
    return s + eol + body + eol;
}

struct Case {
    const char* name;
    std::string contentType;
    std::string stream;
    // In stream order; a part with an empty body has no entry.
    Parts expected;
};

// Where the last body has no length, an extra boundary line closes it, except in the last case,
// which leaves that to Finish.
std::vector<Case> Cases() {
    const std::string q = "multipart/x-mixed-replace; boundary=\"myboundary\"";
    const std::string u = "multipart/x-mixed-replace;boundary=myboundary";
    return {
        {"quoted boundary, lengths, CRLF",
         q,
         Part(kA, true) + Part(kB, true) + Part(kC, true),
         {kA, kB, kC}},
        {"no lengths, CRLF",
         u,
         Part(kA, false) + Part(kB, false) + Part(kC, false) + "--myboundary--\r\n",
         {kA, kB, kC}},
        {"lengths, LF", u, Part(kA, true, "\n") + Part(kB, true, "\n"), {kA, kB}},
        {"no lengths, LF",
         u,
         Part(kA, false, "\n") + Part(kB, false, "\n") + "--myboundary\n",
         {kA, kB}},
        {"boundary lines without dashes, lengths",
         u,
         Part(kA, true, "\r\n", "") + Part(kB, true, "\r\n", ""),
         {kA, kB}},
        {"boundary lines without dashes, no lengths",
         u,
         Part(kA, false, "\r\n", "") + Part(kB, false, "\r\n", "") + "myboundary\r\n",
         {kA, kB}},
        {"junk between parts",
         u,
         "preamble\r\n" + Part(kA, true) + "junk \x01\x02\r\n\r\nmore junk\r\n" + Part(kB, true),
         {kA, kB}},
        {"declared boundary carries the dashes",
         "multipart/x-mixed-replace; boundary=--myboundary",
         Part(kA, true) + Part(kB, false) + "--myboundary\r\n",
         {kA, kB}},
        {"boundary learned from the stream",
         "multipart/x-mixed-replace",
         Part(kA, true) + Part(kB, false) + "--myboundary\r\n",
         {kA, kB}},
        {"part without headers",
         u,
         "--myboundary\r\n" + kA + "\r\n--myboundary\r\n" + kB + "\r\n--myboundary--\r\n",
         {kA, kB}},
        {"empty part is skipped",
         u,
         "--myboundary\r\nContent-Length: 0\r\n\r\n\r\n" + Part(kA, true),
         {kA}},
        {"case and other parameters",
         "Multipart/X-Mixed-Replace; charset=x; Boundary=\"myboundary\"",
         Part(kC, true),
         {kC}},
        {"last part closed by the end of the stream",
         u,
         Part(kA, false) + Part(kB, false),
         {kA, kB}},
    };
}

// Cuts the stream at the given offsets; with `recycle`, each part's buffer is
// handed back for the next one, as the player does.
Parts Split(const Case& c, const std::vector<std::size_t>& cuts, bool recycle = false) {
    MultipartSplitter splitter;
    EXPECT_EQ(splitter.Start(c.contentType), MultipartSplitter::Kind::Multipart);
    Parts parts;
    const auto sink = [&](std::vector<std::uint8_t>&& p) {
        parts.emplace_back(p.begin(), p.end());
        if (recycle)
            splitter.Recycle(std::move(p));
    };
    std::size_t at = 0;
    // The cuts must ascend and lie within the stream, as cut - at is unsigned. For 10 bytes and
    // cuts {3, 7} the loop feeds bytes 0-2 and 3-6 and the call after it 7-9; without cuts that
    // call feeds everything.
    for (std::size_t cut : cuts) {
        splitter.Feed(std::string_view(c.stream).substr(at, cut - at), sink);
        at = cut;
    }
    splitter.Feed(std::string_view(c.stream).substr(at), sink);
    // A body without a length may still be waiting for its boundary here, so the parts are
    // complete only after this call.
    splitter.Finish(sink);
    return parts;
}

} // namespace

TEST(MultipartSplitter, CutsStreamsFedWholeByteByByteAndAtRandom) {
    // The fixed seed gives the same cuts on every run, so a failing round can be repeated.
    std::mt19937 random(20240601);
    for (const Case& c : Cases()) {
        EXPECT_EQ(Split(c, {}), c.expected) << c.name << " (whole)";
        std::vector<std::size_t> everyByte;
        // Starting at 1 avoids an empty first chunk; the last cut leaves one byte for the final
        // Feed.
        for (std::size_t i = 1; i < c.stream.size(); ++i)
            everyByte.push_back(i);
        EXPECT_EQ(Split(c, everyByte), c.expected) << c.name << " (byte by byte)";
        for (int round = 0; round < 20; ++round) {
            std::vector<std::size_t> cuts;
            // Cuts at about one offset in seven, so chunks of many lengths end inside boundaries,
            // headers and line ends.
            for (std::size_t i = 1; i < c.stream.size(); ++i)
                if (random() % 7 == 0)
                    cuts.push_back(i);
            EXPECT_EQ(Split(c, cuts), c.expected)
                << c.name << " (random cuts, round " << round << ")";
        }
    }
}

TEST(MultipartSplitter, DropsOversizedPartsAndResynchronises) {
    const std::string small(50, 'a');
    const std::string big(500, 'b');
    // With a length the 500 bytes are announced up front; without one the splitter finds out only
    // as the body passes the bound of 100. Both ways must drop that part alone and pick up the
    // next.
    for (bool length : {true, false}) {
        MultipartSplitter splitter(100);
        splitter.Start("multipart/x-mixed-replace; boundary=myboundary");
        Parts parts;
        const auto sink = [&parts](std::vector<std::uint8_t>&& p) {
            parts.emplace_back(p.begin(), p.end());
        };
        const std::string stream =
            Part(small, length) + Part(big, length) + Part(small, length) + "--myboundary--\r\n";
        for (char ch : stream)
            splitter.Feed(std::string_view(&ch, 1), sink);
        splitter.Finish(sink);
        EXPECT_EQ(parts, (Parts{small, small})) << "with lengths: " << length;
        EXPECT_EQ(splitter.DroppedParts(), 1u);
    }
}

TEST(MultipartSplitter, MemoryStaysBoundedWhateverTheInput) {
    const std::size_t bound = 1 << 20;
    const std::string piece(4096, 'x');
    const std::string endlessLine(4096, '\x01');
    struct Input {
        const char* name;
        std::string head;
        // A reference, so the strings declared above must outlive the array.
        const std::string& repeated;
    } inputs[] = {
        {"endless body without length", "--b\r\n\r\n", piece},
        {"endless junk line before any boundary", "", endlessLine},
        {"endless header line", "--b\r\n", endlessLine},
        {"lying Content-Length", "--b\r\nContent-Length: 99999999999999999999999\r\n\r\n", piece},
    };
    // None of the four inputs ever completes a part: the lines never end, the bodies meet no
    // boundary, and the announced length is more than 64 bits can hold.
    for (const Input& in : inputs) {
        MultipartSplitter splitter(bound);
        splitter.Start("multipart/x-mixed-replace; boundary=b");
        int parts = 0;
        const auto sink = [&parts](std::vector<std::uint8_t>&&) { ++parts; };
        splitter.Feed(in.head, sink);
        std::size_t most = 0;
        for (int i = 0; i < 2000; ++i) { // 8 MB
            splitter.Feed(in.repeated, sink);
            // Sampled after every chunk, since a peak in the middle could be gone by the end.
            most = std::max(most, splitter.BufferedBytes());
        }
        // The allowance over the bound is 73,728 bytes, so at most 1,122,304 may be held while
        // 8,192,000 are fed.
        EXPECT_LE(most, bound + 64 * 1024 + 8192) << in.name;
        // A boundary afterwards is still found.
        splitter.Feed("\r\n--b\r\nContent-Length: 3\r\n\r\nabc\r\n", sink);
        // The one part is "abc"; a count of 2 would mean that some of the endless input was
        // delivered too.
        EXPECT_EQ(parts, 1) << in.name;
    }
}

TEST(MultipartSplitter, SingleImageAndOtherTypes) {
    Parts parts;
    const auto sink = [&parts](std::vector<std::uint8_t>&& p) {
        parts.emplace_back(p.begin(), p.end());
    };
    MultipartSplitter splitter(100);
    EXPECT_EQ(splitter.Start("image/jpeg"), MultipartSplitter::Kind::SingleImage);
    // The temporary string is gone after this statement, so the splitter has to keep its own copy
    // of the bytes.
    splitter.Feed(kA.substr(0, 5), sink);
    splitter.Feed(kA.substr(5), sink);
    // A single image has no boundary to close it; only Finish tells that it is complete.
    EXPECT_TRUE(parts.empty());
    splitter.Finish(sink);
    EXPECT_EQ(parts, Parts{kA});

    parts.clear();
    // Start is called again on the same splitter, which must begin afresh with the new stream.
    splitter.Start("image/jpeg");
    // One byte more than the bound of 100 given to the constructor.
    splitter.Feed(std::string(101, 'x'), sink);
    splitter.Finish(sink);
    EXPECT_TRUE(parts.empty()) << "an oversized image is dropped";

    EXPECT_EQ(splitter.Start("text/html; charset=utf-8"), MultipartSplitter::Kind::Unsupported);
    // A well-formed part, so only the type refused by Start can be the reason that nothing comes
    // out.
    splitter.Feed(Part(kA, true), sink);
    splitter.Finish(sink);
    EXPECT_TRUE(parts.empty());
}

namespace {

struct Outcome {
    Parts parts;
    std::size_t dropped = 0;
    // Compares the drop count along with the parts, so a part that vanishes without being counted
    // fails a case.
    bool operator==(const Outcome&) const = default;
};

// Feeds the stream in pieces of `piece` bytes (0: whole) into a splitter with
// the given part bound.
Outcome SplitInPieces(const std::string& stream, std::size_t bound, std::size_t piece) {
    MultipartSplitter splitter(bound);
    splitter.Start("multipart/x-mixed-replace; boundary=myboundary");
    Outcome out;
    const auto sink = [&out](std::vector<std::uint8_t>&& p) {
        out.parts.emplace_back(p.begin(), p.end());
    };
    // An empty stream would make the step 0, but then the loop below is never entered.
    const std::size_t step = piece == 0 ? stream.size() : piece;
    // substr shortens the last piece to what is left: 10 bytes in pieces of 7 give 7 and 3.
    for (std::size_t at = 0; at < stream.size(); at += step)
        splitter.Feed(std::string_view(stream).substr(at, step), sink);
    splitter.Finish(sink);
    // Read after Finish, because the end of the stream can itself decide that a part is too large.
    out.dropped = splitter.DroppedParts();
    return out;
}

} // namespace

// However the network cuts the stream, the same parts come out.
TEST(MultipartSplitter, BoundAndLineLimitHoldHoweverTheStreamIsCut) {
    const std::string atBound(100, 'a');
    const std::string overBound(101, 'b');
    const std::string longHeader = "X-Note: " + std::string(9000, 'n') + "\r\n";
    // A body of 100 bytes is kept and one of 101 dropped. In the third case the unfinished
    // boundary turns out to be body: 95 bytes, a line end and 8 more make 105, over the bound. In
    // the fourth the header line is 9010 bytes long; its part is not delivered, yet does not count
    // as dropped.
    const struct {
        const char* name;
        std::string stream;
        Outcome expected;
    } cases[] = {
        {"delimited part over the bound, boundary in the same read",
         Part(overBound, false) + Part(atBound, false) + "--myboundary--\r\n",
         {{atBound}, 1}},
        {"length-delimited part over the bound",
         Part(overBound, true) + Part(atBound, true),
         {{atBound}, 1}},
        {"stream ends in what might have been a boundary",
         Part(std::string(95, 'c'), false) + "--myboun",
         {{}, 1}},
        {"header line too long to be one",
         "--myboundary\r\n" + longHeader + "Content-Length: 4\r\n\r\nabcd\r\n" +
             Part(atBound, true),
         {{atBound}, 0}},
    };
    for (const auto& c : cases) {
        // Pieces of 1000 hold a whole small part with its boundary, but still cut the long header
        // line several times.
        for (std::size_t piece : {0, 1, 7, 1000}) {
            EXPECT_EQ(SplitInPieces(c.stream, 100, piece), c.expected)
                << c.name << ", pieces of " << piece;
        }
    }
}
