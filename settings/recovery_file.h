#pragma once
#include <span>

#include <QDateTime>
#include <QString>
#include <QStringList>

#include "settings/camera_settings.h"

namespace qb::settings {

// The cameras' settings as a registry editor file that `quillbeam-reg import`
// takes: each camera's key below the product key with the 33 values a save
// writes. A camera whose key cannot be written in the format is left out and
// named in `leftOut`.
QString RecoveryFileText(std::span<const CameraSettings> sets, QStringList* leftOut = nullptr);

struct RecoveryFile {
    QString path;  // the file written; empty when none could be
    QString error; // why not, in plain words
    QStringList leftOut;
};

// Writes the text to a new file, private to the user, in `folder` (made
// private when missing), named after the time: "settings-not-saved-20261216-140205.reg".
// Nothing there is replaced or followed.
RecoveryFile WriteRecoveryFile(const QString& folder, std::span<const CameraSettings> sets,
                               const QDateTime& now);

} // namespace qb::settings
