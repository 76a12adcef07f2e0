#include "platform/ftp/trust_text.h"

#include <QDir>
#include <QFileInfo>

namespace qb::ftp {
namespace {

// How OpenSSH names a host on a port in its files and tools.
QString KnownHostName(const QString& host, int port) {
    // For example, example.org stays bare on port 22 but becomes [example.org]:2222 on port 2222.
    return port == 22 ? host : QStringLiteral("[%1]:%2").arg(host).arg(port);
}

// A word the shell takes as it stands: quoted when it holds anything else.
QString ShellWord(const QString& text) {
    static const QString plain =
        QStringLiteral("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_-./:@%+=,");
    bool quoted = text.isEmpty();
    for (QChar c : text)
        quoted = quoted || !plain.contains(c);
    if (!quoted)
        return text;
    QString word = text;
    word.replace(u'\'', QStringLiteral("'\\''"));
    return u'\'' + word + u'\'';
}

// Adds the server's key to the file, making its folder first: a user who
// never used ssh has no ~/.ssh, and the shell cannot append to a file there.
QString AddKeyCommand(const QString& host, int port, const QString& knownHostsFile) {
    const QString file = QDir::cleanPath(knownHostsFile);
    return QStringLiteral("mkdir -p -m 700 %1 && ssh-keyscan -p %2 %3 >> %4")
        .arg(ShellWord(QFileInfo(file).path()), QString::number(port), ShellWord(host),
             ShellWord(file));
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
               "server's owner gives you, then add it: %2")
        .arg(knownHostsFile, AddKeyCommand(host, port, knownHostsFile));
}

QString ChangedHostKeyText(const QString& host, int port, const QString& knownHostsFile) {
    return QStringLiteral(
               "The SFTP server's host key has changed since it was trusted in %1: another "
               "machine may be posing as the server, so nothing was sent. If the server's owner "
               "confirms the new key, remove the old one (ssh-keygen -R %2 -f %3) and add "
               "the new one: %4")
        .arg(knownHostsFile, ShellWord(KnownHostName(host, port)), ShellWord(knownHostsFile),
             AddKeyCommand(host, port, knownHostsFile));
}

} // namespace qb::ftp
