#pragma once
#include <QString>

#include "service/camera_choice.h"

namespace qb::service {

// What `quillbeam-capture --list` prints: each camera considered by its key,
// whether it runs and why, and the names of the systemd credentials that
// would carry its login and FTP password; then how many run.
QString ListText(const CameraChoice& choice);

} // namespace qb::service
