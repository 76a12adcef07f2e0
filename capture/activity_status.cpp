/*
 * Joins the notice, the save and the upload texts into one line, leaving out the empty ones.
 */
#include "capture/activity_status.h"

#include <QStringList>

namespace qb::capture {

QString ActivityStatus::Line() const {
    QStringList parts;
    for (const QString* part : {&notice, &save, &upload})
        if (!part->isEmpty())
            parts << *part;
    return parts.join(QStringLiteral("   |   "));
}

} // namespace qb::capture
