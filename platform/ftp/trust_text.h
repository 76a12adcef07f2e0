#pragma once
#include <QString>

// What the user is told when a secure server cannot be trusted: what did not
// check and how to go on. Shown in the "Error" box.
namespace qb::ftp {

QString CertificateText(const QString& host, const QString& detail);
QString UnknownHostKeyText(const QString& host, int port, const QString& knownHostsFile);
QString ChangedHostKeyText(const QString& host, int port, const QString& knownHostsFile);

} // namespace qb::ftp
