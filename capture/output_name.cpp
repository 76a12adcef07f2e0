#include "capture/output_name.h"

#include "platform/core/clock.h"
#include "settings/camera_settings.h"

namespace qb::capture {

std::optional<OutputName> MakeOutputName(const settings::CameraSettings& settings,
                                         const core::Clock& clock) {
    if (settings.saveFolder.isEmpty())
        return std::nullopt;
    QString stem = settings.fileName.isEmpty() ? QStringLiteral("image") : settings.fileName;
    if (settings.appendTime)
        stem += QString::number(clock.now());
    stem += QStringLiteral(".jpg");
    return OutputName{settings.saveFolder + QLatin1Char('/') + stem, stem};
}

} // namespace qb::capture
