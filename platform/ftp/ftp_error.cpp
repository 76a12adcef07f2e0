/*
 * Joins a library text and its trimmed detail; a detail that repeats the text plus a newline adds
 * nothing.
 */
#include "platform/ftp/ftp_error.h"

namespace qb::ftp {

QString DescribeFailure(const QString& libraryText, const QString& detail) {
    const QString trimmed = detail.trimmed();
    if (trimmed.isEmpty() || trimmed == libraryText)
        return libraryText;
    return libraryText + QStringLiteral(": ") + trimmed;
}

} // namespace qb::ftp
