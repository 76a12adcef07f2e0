#pragma once
#include <QByteArray>
#include <QImage>
#include <QString>

#include "settings/overlay_settings.h"

namespace qb::capture {

enum class ComposeStatus {
    Saved,
    BadFrame,     // the grabbed bytes are not a bitmap we can read
    EncodeFailed, // the JPEG encoder failed
    WriteFailed,  // the file could not be written; any previous file is intact
};

// Draws the caption and then the watermark of `params` onto `frame`.
void DrawOverlay(QImage& frame, const settings::OverlaySettings& params);

// Turns a grabbed frame (a packed DIB) into a decorated JPEG of quality 100 at
// `path`, written atomically. Fonts and the watermark are loaded anew on every
// call. Pass the frame with std::move to let it be drawn on without a copy.
ComposeStatus ComposeAndSaveDib(QByteArray dib, const settings::OverlaySettings& params,
                                const QString& path);

} // namespace qb::capture
