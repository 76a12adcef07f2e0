/*
 * Defines the retention log category and makes paths and names fit for one log line.
 */
#include "retention/retention_log.h"

namespace qb::retention {

Q_LOGGING_CATEGORY(lcRetention, "quillbeam.retention")

QString LogText(QString text) {
    for (QChar& c : text) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            c = u'?';
    }
    return text;
}

} // namespace qb::retention
