#include "platform/ftp/ftp_error.h"

#include <QRegularExpression>

namespace qb::ftp {
namespace {

const QString kMask = QStringLiteral("******");

bool IsWordCharacter(QChar c) {
    return c.isLetterOrNumber() || c.isMark() || c == u'_';
}

// The secret at `at` continues a word of the text on either side.
bool InsideWord(const QString& message, qsizetype at, const QString& secret) {
    const qsizetype end = at + secret.size();
    const bool joinedBefore =
        at > 0 && IsWordCharacter(message[at - 1]) && IsWordCharacter(secret.front());
    const bool joinedAfter =
        end < message.size() && IsWordCharacter(message[end]) && IsWordCharacter(secret.back());
    return joinedBefore || joinedAfter;
}

// "user:password@" in an address, such as a server text typed as a URL. The
// password runs to the last '@' of the address, as people type passwords raw.
QString WithoutAddressPasswords(QString message) {
    static const QRegularExpression login(QStringLiteral(R"(([^\s:/@"'<>]+:)([^\s/"'<>]+)@)"));
    return message.replace(login, QStringLiteral("\\1") + kMask + QLatin1Char('@'));
}

} // namespace

QString DescribeFailure(const QString& libraryText, const QString& detail) {
    const QString trimmed = detail.trimmed();
    if (trimmed.isEmpty() || trimmed == libraryText)
        return libraryText;
    return libraryText + QStringLiteral(": ") + trimmed;
}

QString WithoutSecret(QString message, const QString& secret) {
    if (!secret.isEmpty()) {
        for (qsizetype at = message.indexOf(secret); at >= 0; at = message.indexOf(secret, at)) {
            if (InsideWord(message, at, secret)) {
                ++at;
                continue;
            }
            message.replace(at, secret.size(), kMask);
            at += kMask.size();
        }
    }
    return WithoutAddressPasswords(message);
}

} // namespace qb::ftp
