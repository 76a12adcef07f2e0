#pragma once
#include <optional>

#include <QString>

namespace qb::core {
class Clock;
}
namespace qb::settings {
struct CameraSettings;
}

namespace qb::capture {

// One image file of a camera: where it is written and its bare name, which is
// also its name on the FTP server.
struct OutputName {
    QString path;
    QString bareName;
};

// The folder, '/', the file name with its time conversions replaced by the
// clock's local time ("image" when that is empty) and any '/' by '-', the time
// in seconds when "Append Time to Filename" is on, then ".jpg". No name
// without a folder.
std::optional<OutputName> MakeOutputName(const settings::CameraSettings& settings,
                                         const core::Clock& clock);

} // namespace qb::capture
