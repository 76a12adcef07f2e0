/*
 * Joins the two status texts, with a separator only when both are present.
 */
#include "capture/activity_status.h"

namespace qb::capture {

QString ActivityStatus::Line() const {
    if (save.isEmpty() || upload.isEmpty())
        return save + upload;
    return save + QStringLiteral("   |   ") + upload;
}

} // namespace qb::capture
