#pragma once
#include <QString>

#include "platform/keyring/secrets_file.h"

namespace qb::keyring {

// Longest name of a file, and so of a credential.
inline constexpr qsizetype kMaxCredentialNameBytes = 255;

// The systemd credential (LoadCredential=NAME:FILE) that holds a camera's
// part: the camera's key in case-folded UTF-8, every byte but a letter, a
// digit, '.' and '-' written as '_' and two upper-case hex digits, then
// ".login" or ".ftp-password":
//   http://door:8080/axis-cgi/mjpg/video.cgi  ->
//   http_3A_2F_2Fdoor_3A8080_2Faxis-cgi_2Fmjpg_2Fvideo.cgi.login
// The credential holds the same text as the keyring's entry (a login as
// compact JSON); one line feed at its end is not part of it. Empty when the
// name would be longer than a file name may be.
QString CredentialName(const QString& cameraKey, SecretPart part);

} // namespace qb::keyring
