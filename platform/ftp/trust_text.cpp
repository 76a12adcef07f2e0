/*
 * Builds the messages a user sees when a secure server fails its identity check. Each function
 * only fills in a text from its arguments; the host-key texts carry commands meant to be pasted
 * into a shell.
 */
#include "platform/ftp/trust_text.h"

namespace qb::ftp {
namespace {

// How OpenSSH names a host on a port in its files and tools.
QString KnownHostName(const QString& host, int port) {
    // For example, example.org stays bare on port 22 but becomes [example.org]:2222 on port 2222.
    return port == 22 ? host : QStringLiteral("[%1]:%2").arg(host).arg(port);
}

} // namespace

QString CertificateText(const QString& host, const QString& detail) {
    QString text =
        QStringLiteral("The server's certificate could not be verified, so nothing was sent. "
                       "It must be for %1, in date, and signed by an authority this "
                       "system trusts.")
            .arg(host);
    // The detail is appended after the host was filled in, so a "%1" inside it is not taken for a
    // place marker.
    if (!detail.trimmed().isEmpty())
        text += QStringLiteral(" (%1)").arg(detail.trimmed());
    return text;
}

QString UnknownHostKeyText(const QString& host, int port, const QString& knownHostsFile) {
    return QStringLiteral(
               "The SFTP server's host key is not known (not in %1), so it was not trusted and "
               "nothing was sent. To trust it, compare its fingerprint with the one the "
               "server's owner gives you, then add it: ssh-keyscan -p %2 %3 >> %1")
        .arg(knownHostsFile)
        .arg(port)
        .arg(host);
}

QString ChangedHostKeyText(const QString& host, int port, const QString& knownHostsFile) {
    // ssh-keygen looks an entry up by its known_hosts name, brackets and port included, while
    // ssh-keyscan takes port and host apart; hence both %2 and %3 %4.
    return QStringLiteral(
               "The SFTP server's host key has changed since it was trusted in %1: another "
               "machine may be posing as the server, so nothing was sent. If the server's owner "
               "confirms the new key, remove the old one (ssh-keygen -R \"%2\" -f %1) and add "
               "the new one: ssh-keyscan -p %3 %4 >> %1")
        .arg(knownHostsFile, KnownHostName(host, port))
        .arg(port)
        .arg(host);
}

} // namespace qb::ftp
