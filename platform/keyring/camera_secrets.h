#pragma once
#include <QString>
#include <functional>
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

// How a read went; the same answers from every place secrets are kept.
enum class Status {
    Ok,          // done; a read part that is absent is not stored
    Unavailable, // no Secret Service (no D-Bus session, no keyring daemon)
    Failed,      // the keyring refused or did not answer in time; a secrets file was refused
};

struct ReadResult {
    Status status = Status::Ok;
    CameraSecrets secrets; // what was found, even when another part failed
};

// How a read answers: later, from the event loop, never inside the call.
using ReadCallback = std::function<void(const ReadResult&)>;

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
