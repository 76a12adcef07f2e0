/*
 * Builds a credential's file name by escaping the camera key byte by byte and adding the part's
 * suffix. An underscore is itself escaped, as _5F, so escapes stay unambiguous.
 */
#include "platform/keyring/credential_name.h"

namespace qb::keyring {

QString CredentialName(const QString& cameraKey, SecretPart part) {
    QString name;
    for (const char byte : cameraKey.toCaseFolded().toUtf8()) {
        const auto c = static_cast<unsigned char>(byte);
        const bool kept = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                          (c >= '0' && c <= '9') || c == '.' || c == '-';
        if (kept)
            name += QLatin1Char(byte);
        else
            name += QStringLiteral("_%1").arg(c, 2, 16, QLatin1Char('0')).toUpper();
    }
    name += part == SecretPart::Login ? QStringLiteral(".login") : QStringLiteral(".ftp-password");
    // The name is pure ASCII by now, so its length in characters is its length in bytes.
    return name.size() > kMaxCredentialNameBytes ? QString() : name;
}

} // namespace qb::keyring
