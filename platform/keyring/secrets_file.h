#pragma once
#include <optional>
#include <vector>

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace qb::keyring {

// Which secret of a camera an entry holds.
enum class SecretPart { Login, FtpPassword };

// $XDG_CONFIG_HOME/quillbeam/secrets, or ~/.config/quillbeam/secrets.
QString DefaultSecretsFilePath();

// The secrets file keeps the keyring's entries for a machine without a keyring,
// one a line:
//
//   ENTRY=TEXT
//
// ENTRY is the keyring's entry name (the camera's stored key, then ":login" or
// ":ftp-password") with '%', '=', '#', blanks and control characters written
// as %XX (their UTF-8 bytes; any %XX is read back). TEXT is the keyring's text
// exactly, to the end of the line: a login is compact JSON
// {"password":"...","user":"..."}, an FTP password is itself. A line that is
// empty or starts with '#' is a comment. Camera keys compare by case folding,
// as the store compares them, and a later line for the same part wins.
struct SecretsEntry {
    QString cameraKey;
    SecretPart part = SecretPart::Login;
    QString text;
};

// A line as read. Its fault never quotes the line, which may hold a secret.
struct SecretsLine {
    QByteArray bytes; // as in the file, without the line end
    std::optional<SecretsEntry> entry;
    QString fault; // why a line that is no comment is no entry either
};

std::vector<SecretsLine> ParseSecretsFile(QByteArrayView bytes);

// The text of the camera's part; the last line that names it.
std::optional<QString> FindSecretText(const std::vector<SecretsLine>& lines,
                                      const QString& cameraKey, SecretPart part);

// Why the entry cannot be a line of the file (its text holds a line break);
// empty when it can.
QString WhyNotStorable(const SecretsEntry& entry);

// The file with the entry in place of the lines of its part (or added at the
// end), every other line as it was. The entry must be storable.
QByteArray WithEntry(const std::vector<SecretsLine>& lines, const SecretsEntry& entry);
// The file without the lines of that part. `removed` tells whether there were any.
QByteArray WithoutEntry(const std::vector<SecretsLine>& lines, const QString& cameraKey,
                        SecretPart part, bool* removed = nullptr);

} // namespace qb::keyring
