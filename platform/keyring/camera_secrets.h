#pragma once
#include <QString>
#include <optional>

namespace qb::keyring {

// A camera's HTTP login (basic or digest).
struct Login {
    QString user;
    QString password;
    bool operator==(const Login&) const = default;
};

// What the keyring keeps for one camera; a part is absent when it is not
// stored (a read) or is to be left as it is (a write).
struct CameraSecrets {
    std::optional<Login> login;
    std::optional<QString> ftpPassword;
    bool operator==(const CameraSecrets&) const = default;
};

// How the parts are stored. Every entry is under the service "quillbeam"; its
// key is the camera's stored key followed by the part's suffix:
//   "<camera key>:login"         {"password":"...","user":"..."} (compact JSON, UTF-8;
//                                readers take the two members in any order)
//   "<camera key>:ftp-password"  the FTP password as it is (UTF-8)
// The suffix ends the key, so any camera key (colons included) is unambiguous.
// Camera keys appear in log lines, so they hold no secret (the masked address).
inline constexpr char16_t kServiceName[] = u"quillbeam";

QString LoginEntryKey(const QString& cameraKey);
QString FtpPasswordEntryKey(const QString& cameraKey);

QString EncodeLogin(const Login& login);
// Nothing for a text that is not a login object (written by something else).
std::optional<Login> DecodeLogin(const QString& text);

} // namespace qb::keyring
