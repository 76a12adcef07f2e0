#pragma once
#include <cstdio>
#include <optional>

#include <QString>
#include <QStringList>

#include "platform/keyring/secrets_file.h"

namespace qb::reg {

// "login" or "ftp", as `secret set KEY login|ftp` names a part.
std::optional<keyring::SecretPart> SecretPartNamed(const QString& name);

// The entry's text from the lines read: a login from a "user" line and a
// "password" line (compact JSON, as the keyring keeps it), an FTP password from
// one line. Nothing, and why, when the lines do not make one.
std::optional<QString> SecretTextFrom(keyring::SecretPart part, const QStringList& lines,
                                      QString& error);

// Reads the lines the part needs from `input`: asked for on standard error and
// read without echo when it is a terminal (a password twice), plain lines
// otherwise. Nothing, and why, when the input ends early or the two differ.
std::optional<QStringList> ReadSecretLines(keyring::SecretPart part, std::FILE* input,
                                           QString& error);

// Keeps the camera's part in the secrets file at `secretsPath`, replacing what
// it held; the key must be a camera's stored in the database `db`. Messages
// go to standard error; the answer is the exit status.
int SetSecret(const QString& secretsPath, const QString& db, const QString& cameraKey,
              keyring::SecretPart part, const QString& text);
// Removes the camera's part from the secrets file.
int RemoveSecret(const QString& secretsPath, const QString& cameraKey, keyring::SecretPart part);

} // namespace qb::reg
