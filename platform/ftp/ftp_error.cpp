#include "platform/ftp/ftp_error.h"

namespace qb::ftp {

QString DescribeFailure(const QString& libraryText, const QString& detail) {
    const QString trimmed = detail.trimmed();
    if (trimmed.isEmpty() || trimmed == libraryText)
        return libraryText;
    return libraryText + QStringLiteral(": ") + trimmed;
}

QString WithoutSecret(QString message, const QString& secret) {
    if (!secret.isEmpty())
        message.replace(secret, QStringLiteral("******"));
    return message;
}

} // namespace qb::ftp
