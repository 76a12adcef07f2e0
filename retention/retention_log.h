#pragma once
#include <QLoggingCategory>
#include <QString>

namespace qb::retention {

// Deletions of old images, local and remote, and the day's films.
Q_DECLARE_LOGGING_CATEGORY(lcRetention)

// A path or name as one log line may hold it: control characters become '?'.
QString LogText(QString text);

} // namespace qb::retention
