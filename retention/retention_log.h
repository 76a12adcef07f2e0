#pragma once
#include <QLoggingCategory>

namespace qb::retention {

// Deletions of old images, local and remote, and the day's films.
Q_DECLARE_LOGGING_CATEGORY(lcRetention)

} // namespace qb::retention
