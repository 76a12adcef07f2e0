#pragma once
#include <QFont>
#include <optional>

#include "platform/text/logfont.h"

namespace qb::imaging {

// Largest caption size accepted, in points; far beyond any frame's height.
constexpr double kMaxCaptionPoints = 5000.0;

// The caption font a LOGFONTA describes: |lfHeight| points (resolved against
// the device it is drawn on), bold from weight 700, italic, underline and
// strike-out; a face that is not installed gives the generic sans-serif
// family. None when the size is 0 or absurd, or no font is available at all.
std::optional<QFont> CaptionFont(const qb::text::LOGFONTA& logFont);

} // namespace qb::imaging
