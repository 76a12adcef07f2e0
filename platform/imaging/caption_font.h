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

// Whether two LOGFONTAs give the same caption font: the fields CaptionFont reads agree.
bool SameCaptionFont(const qb::text::LOGFONTA& a, const qb::text::LOGFONTA& b);

// The caption font of the LOGFONTA last asked for, made again only when it
// would come out different (SameCaptionFont).
class KeptCaptionFont {
public:
    const std::optional<QFont>& For(const qb::text::LOGFONTA& logFont);
    // How often a font was made; the kept font changes only when this does.
    int Made() const { return made_; }

private:
    std::optional<qb::text::LOGFONTA> of_;
    std::optional<QFont> font_;
    int made_ = 0;
};

} // namespace qb::imaging
