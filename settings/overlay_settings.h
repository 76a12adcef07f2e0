#pragma once
#include <QString>
#include <cstdint>

#include "platform/text/colorref.h"
#include "platform/text/logfont.h"

namespace qb::settings {

// A camera's caption and watermark, as the settings hold them and as frames are
// composed with them. A new record is cleared: empty texts, every number 0.
struct OverlaySettings {
    std::int32_t useTransparent = 0; // non-zero: colour-key the watermark
    std::int32_t useWatermark = 0;   // exactly 1: draw the watermark
    QString watermarkPath;           // at most 255 characters
    std::int32_t verticalText = 0;   // non-zero: lines run top to bottom
    std::int32_t useBox = 0;         // non-zero: wrap the caption in a rectangle
    std::int32_t watermarkX = 0;
    std::int32_t watermarkY = 0;
    std::int32_t watermarkWidth = 0; // the picture's own size unless both are non-zero
    std::int32_t watermarkHeight = 0;
    std::int32_t boxWidth = 0; // the frame's size unless both are non-zero
    std::int32_t boxHeight = 0;
    std::int32_t textX = 0;
    std::int32_t textY = 0;
    std::uint8_t highRed = 0;
    std::uint8_t highGreen = 0;
    std::uint8_t highBlue = 0;
    std::uint8_t lowRed = 0;
    std::uint8_t lowGreen = 0;
    std::uint8_t lowBlue = 0;
    QString captionText; // CR LF separates lines; frames use at most 300 characters
    qb::text::LOGFONTA captionFont;
    qb::text::COLORREF captionColor = 0;

    bool operator==(const OverlaySettings&) const = default;
};

// Longest watermark path the settings hold; a longer one counts as missing.
constexpr int kMaxWatermarkPathChars = 255;
// Characters of the caption frames are composed with (core::FirstCharacters).
constexpr int kMaxCaptionChars = 300;

} // namespace qb::settings
