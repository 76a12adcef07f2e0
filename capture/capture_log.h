#pragma once
#include <QLoggingCategory>

namespace qb::capture {

// Saves, uploads and what failed in them.
Q_DECLARE_LOGGING_CATEGORY(lcCapture)

} // namespace qb::capture
