#include "platform/media/multipart_splitter.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace qb::media {

namespace {

// Input is taken into a delimited body in pieces of this size, so that the
// body never outgrows the part bound by more than one piece.
constexpr std::size_t kFeedPiece = 64 * 1024;
// Header and boundary lines are short; a longer line is junk.
constexpr std::size_t kMaxLine = 8 * 1024;

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsSpace(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && IsSpace(s.back()))
        s.remove_suffix(1);
    return s;
}

// Appends with one block copy (inserting chars into a byte vector would convert
// them one by one).
void Append(std::vector<std::uint8_t>& to, std::string_view data) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(data.data());
    to.insert(to.end(), bytes, bytes + data.size());
}

char Lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [](char x, char y) { return Lower(x) == Lower(y); });
}

bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
    return s.size() >= prefix.size() && EqualsNoCase(s.substr(0, prefix.size()), prefix);
}

// The boundary parameter of a Content-Type value, quoted or not; empty when absent.
std::string BoundaryParameter(std::string_view contentType) {
    std::size_t pos = contentType.find(';');
    while (pos != std::string_view::npos && pos < contentType.size()) {
        ++pos;
        while (pos < contentType.size() && IsSpace(contentType[pos]))
            ++pos;
        const std::size_t eq = contentType.find('=', pos);
        if (eq == std::string_view::npos)
            return {};
        const std::string_view name = Trim(contentType.substr(pos, eq - pos));
        pos = eq + 1;
        while (pos < contentType.size() && IsSpace(contentType[pos]))
            ++pos;
        std::string value;
        if (pos < contentType.size() && contentType[pos] == '"') {
            ++pos;
            while (pos < contentType.size() && contentType[pos] != '"') {
                if (contentType[pos] == '\\' && pos + 1 < contentType.size())
                    ++pos;
                value += contentType[pos++];
            }
            pos = contentType.find(';', pos);
        } else {
            const std::size_t end = contentType.find(';', pos);
            value = std::string(Trim(contentType.substr(pos, end - pos)));
            pos = end;
        }
        if (EqualsNoCase(name, "boundary"))
            return value;
    }
    return {};
}

// Content-Length value; SIZE_MAX for a number too large to hold (dropped as oversized).
bool ParseLength(std::string_view text, std::size_t& length) {
    text = Trim(text);
    if (text.empty())
        return false;
    std::size_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        const auto digit = static_cast<std::size_t>(c - '0');
        if (value > (std::numeric_limits<std::size_t>::max() - digit) / 10) {
            length = std::numeric_limits<std::size_t>::max();
            return true;
        }
        value = value * 10 + digit;
    }
    length = value;
    return true;
}

// How long a delimited part whose boundary search has reached `end` is at
// least: a line end just before it may still turn out to be the boundary's.
std::size_t LengthBeforeLineEnd(const std::vector<std::uint8_t>& body, std::size_t end) {
    if (end > 0 && body[end - 1] == '\n')
        --end;
    if (end > 0 && body[end - 1] == '\r')
        --end;
    return end;
}

} // namespace

MultipartSplitter::MultipartSplitter(std::size_t maxPartSize) : maxPartSize_(maxPartSize) {}

MultipartSplitter::Kind MultipartSplitter::Start(std::string_view contentType) {
    state_ = State::SeekBoundary;
    line_.clear();
    skipLine_ = false;
    body_ = {};
    haveLength_ = false;
    scanPos_ = 0;
    boundary_.clear();

    const std::string_view mediaType = Trim(contentType.substr(0, contentType.find(';')));
    if (StartsWithNoCase(mediaType, "multipart/")) {
        kind_ = Kind::Multipart;
        boundary_ = BoundaryParameter(contentType);
    } else if (EqualsNoCase(mediaType, "image/jpeg") || EqualsNoCase(mediaType, "image/jpg") ||
               EqualsNoCase(mediaType, "image/pjpeg")) {
        kind_ = Kind::SingleImage;
    } else {
        kind_ = Kind::Unsupported;
    }
    return kind_;
}

void MultipartSplitter::Feed(std::string_view data, const PartSink& sink) {
    if (kind_ == Kind::Multipart) {
        FeedMultipart(data, sink);
        return;
    }
    if (kind_ != Kind::SingleImage || state_ == State::Discard)
        return;
    if (body_.size() + data.size() > maxPartSize_) {
        ++dropped_;
        body_ = {};
        state_ = State::Discard;
        return;
    }
    Append(body_, data);
}

void MultipartSplitter::Finish(const PartSink& sink) {
    if (kind_ == Kind::SingleImage && state_ != State::Discard) {
        EmitPart(sink);
    } else if (kind_ == Kind::Multipart && state_ == State::BodyDelimited) {
        // The server ended the stream after a part without closing it.
        if (!body_.empty() && body_.back() == '\n')
            body_.pop_back();
        if (!body_.empty() && body_.back() == '\r')
            body_.pop_back();
        // The start of a boundary that never came may have made it too long.
        if (body_.size() > maxPartSize_)
            ++dropped_;
        else
            EmitPart(sink);
    }
    state_ = State::SeekBoundary;
    body_ = {};
    line_.clear();
    skipLine_ = false;
}

void MultipartSplitter::FeedMultipart(std::string_view data, const PartSink& sink) {
    while (!data.empty()) {
        switch (state_) {
        case State::SeekBoundary:
        case State::Headers:
            // Some cameras send the JPEG right after the boundary, without headers.
            if (state_ == State::Headers && line_.empty() && !skipLine_ &&
                static_cast<unsigned char>(data.front()) == 0xFF) {
                BeginBody();
                break;
            }
            data.remove_prefix(ConsumeLines(data));
            break;
        case State::BodyLength: {
            const std::size_t take = std::min(contentLength_ - body_.size(), data.size());
            Append(body_, data.substr(0, take));
            data.remove_prefix(take);
            if (body_.size() == contentLength_) {
                EmitPart(sink);
                state_ = State::SeekBoundary;
            }
            break;
        }
        case State::BodyDelimited:
        case State::Discard: {
            const std::size_t take = std::min(data.size(), kFeedPiece);
            const std::size_t oldSize = body_.size();
            Append(body_, data.substr(0, take));
            const std::size_t lineStart = ScanDelimited();
            if (lineStart == std::string::npos) {
                data.remove_prefix(take);
                if (state_ == State::BodyDelimited &&
                    LengthBeforeLineEnd(body_, scanPos_) > maxPartSize_) {
                    ++dropped_;
                    state_ = State::Discard;
                }
                if (state_ == State::Discard && scanPos_ > 1) {
                    // Keep only what the boundary search still needs, and the
                    // byte before it to tell whether a line starts there.
                    body_.erase(body_.begin(),
                                body_.begin() + static_cast<std::ptrdiff_t>(scanPos_ - 1));
                    scanPos_ = 1;
                }
                break;
            }
            if (lineStart >= oldSize) {
                data.remove_prefix(lineStart - oldSize);
            } else {
                // The boundary line began in earlier input; that start holds no
                // line end (the search would have decided it), so it is the
                // beginning of the next line.
                line_.assign(body_.begin() + static_cast<std::ptrdiff_t>(lineStart),
                             body_.begin() + static_cast<std::ptrdiff_t>(oldSize));
            }
            body_.resize(lineStart);
            // The line end before the boundary belongs to the boundary.
            if (!body_.empty() && body_.back() == '\n')
                body_.pop_back();
            if (!body_.empty() && body_.back() == '\r')
                body_.pop_back();
            if (state_ == State::BodyDelimited) {
                // The boundary came in the same read as the part's end.
                if (body_.size() > maxPartSize_)
                    ++dropped_;
                else
                    EmitPart(sink);
            }
            body_ = {};
            scanPos_ = 0;
            state_ = State::SeekBoundary;
            break;
        }
        }
    }
}

std::size_t MultipartSplitter::ConsumeLines(std::string_view data) {
    const auto* nl = static_cast<const char*>(std::memchr(data.data(), '\n', data.size()));
    if (nl == nullptr) {
        if (!skipLine_) {
            line_.append(data);
            if (line_.size() > kMaxLine) {
                line_.clear();
                skipLine_ = true;
                state_ = State::SeekBoundary;
            }
        }
        return data.size();
    }
    const auto used = static_cast<std::size_t>(nl - data.data()) + 1;
    if (skipLine_) {
        skipLine_ = false;
        line_.clear();
        return used;
    }
    if (line_.size() + (used - 1) > kMaxLine) {
        // Junk, as when the line comes in pieces: it must not matter how it was cut.
        line_.clear();
        state_ = State::SeekBoundary;
        return used;
    }
    line_.append(data.substr(0, used - 1));
    std::string line;
    line.swap(line_);
    HandleLine(line);
    return used;
}

void MultipartSplitter::HandleLine(std::string_view line) {
    if (state_ == State::SeekBoundary) {
        if (IsBoundaryLine(line)) {
            state_ = State::Headers;
            haveLength_ = false;
        }
        return;
    }
    // Headers
    const std::string_view trimmed = Trim(line);
    if (trimmed.empty()) {
        BeginBody();
        return;
    }
    if (IsBoundaryLine(line)) {
        haveLength_ = false; // an empty part; the next one starts here
        return;
    }
    const std::size_t colon = trimmed.find(':');
    if (colon != std::string_view::npos &&
        EqualsNoCase(Trim(trimmed.substr(0, colon)), "content-length")) {
        haveLength_ = ParseLength(trimmed.substr(colon + 1), contentLength_);
    }
}

bool MultipartSplitter::IsBoundaryLine(std::string_view line) {
    line = Trim(line);
    if (boundary_.empty()) {
        // No boundary was declared: the first "--" line names it.
        if (line.size() > 2 && line.substr(0, 2) == "--") {
            boundary_ = std::string(line.substr(2));
            return true;
        }
        return false;
    }
    const auto matches = [this](std::string_view l) {
        return l == boundary_ || (l.size() == boundary_.size() + 2 && l.substr(0, 2) == "--" &&
                                  l.substr(2) == boundary_);
    };
    if (matches(line))
        return true;
    // The closing boundary carries two more dashes.
    return line.size() >= 2 && line.substr(line.size() - 2) == "--" &&
           matches(line.substr(0, line.size() - 2));
}

MultipartSplitter::Match MultipartSplitter::BoundaryAt(std::size_t pos) const {
    const std::size_t avail = body_.size() - pos;
    const auto* s = reinterpret_cast<const char*>(body_.data()) + pos;
    Match result = Match::No;
    for (int dashed = 0; dashed < 2; ++dashed) {
        const std::size_t prefix = dashed ? 2 : 0;
        const std::size_t n = prefix + boundary_.size();
        const std::size_t have = std::min(avail, n);
        bool same = true;
        for (std::size_t i = 0; i < have && same; ++i) {
            const char want = i < prefix ? '-' : boundary_[i - prefix];
            same = s[i] == want;
        }
        if (!same)
            continue;
        if (avail <= n) {
            result = Match::NeedMore;
            continue;
        }
        const char next = s[n];
        if (next == '\r' || next == '\n' || next == ' ' || next == '\t' || next == '-')
            return Match::Yes;
    }
    return result;
}

std::size_t MultipartSplitter::ScanDelimited() {
    std::size_t i = scanPos_;
    const std::size_t size = body_.size();
    while (i <= size) {
        if (i == 0 || body_[i - 1] == '\n') {
            const Match m = BoundaryAt(i);
            if (m == Match::Yes)
                return i;
            if (m == Match::NeedMore) {
                scanPos_ = i;
                return std::string::npos;
            }
        }
        if (i == size)
            break;
        const void* nl = std::memchr(body_.data() + i, '\n', size - i);
        if (nl == nullptr)
            break;
        i = static_cast<std::size_t>(static_cast<const std::uint8_t*>(nl) - body_.data()) + 1;
    }
    scanPos_ = size;
    return std::string::npos;
}

void MultipartSplitter::EmitPart(const PartSink& sink) {
    if (!body_.empty()) {
        std::vector<std::uint8_t> part;
        part.swap(body_);
        sink(std::move(part));
    }
    body_ = {};
}

void MultipartSplitter::Recycle(std::vector<std::uint8_t>&& buffer) {
    if (buffer.capacity() <= maxPartSize_ && buffer.capacity() > spare_.capacity())
        spare_ = std::move(buffer);
}

void MultipartSplitter::BeginBody() {
    body_.clear();
    if (body_.capacity() == 0)
        body_.swap(spare_);
    body_.clear();
    scanPos_ = 0;
    if (!haveLength_) {
        state_ = State::BodyDelimited;
        return;
    }
    if (contentLength_ > maxPartSize_) {
        // Too big to keep: skip it and find the next boundary.
        ++dropped_;
        state_ = State::SeekBoundary;
        return;
    }
    if (contentLength_ == 0) {
        state_ = State::SeekBoundary;
        return;
    }
    body_.reserve(contentLength_);
    state_ = State::BodyLength;
}

} // namespace qb::media
