#include "capture/output_name.h"

#include "capture/time_conversions.h"
#include "platform/core/clock.h"
#include "settings/camera_settings.h"

namespace qb::capture {

std::optional<OutputName> MakeOutputName(const settings::CameraSettings& settings,
                                         const core::Clock& clock) {
    if (settings.saveFolder.isEmpty())
        return std::nullopt;
    const std::int64_t now = clock.Now();
    QString stem = ExpandTimeConversions(settings.fileName, now);
    // A name that comes out empty (a time that writes nothing, such as a zone
    // without a name) is named as an empty one, not the hidden ".jpg".
    if (stem.isEmpty())
        stem = QStringLiteral("image");
    // One name inside the folder, also on the FTP server: a '/' typed or made
    // by the time would lead into another folder, or out of this one.
    stem.replace(u'/', u'-');
    if (settings.appendTime)
        stem += QString::number(now);
    stem += QStringLiteral(".jpg");
    return OutputName{settings.saveFolder + QLatin1Char('/') + stem, stem};
}

} // namespace qb::capture
