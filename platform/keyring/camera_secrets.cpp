/*
 * Builds the keys of a camera's keyring entries and turns a login into the text stored under one
 * of them and back. Encoding and decoding share the member names, so they must change together.
 */
#include "platform/keyring/camera_secrets.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace qb::keyring {

namespace {
const QString kUser = QStringLiteral("user");
const QString kPassword = QStringLiteral("password");
} // namespace

QString LoginEntryKey(const QString& cameraKey) {
    return cameraKey + QStringLiteral(":login");
}

QString FtpPasswordEntryKey(const QString& cameraKey) {
    return cameraKey + QStringLiteral(":ftp-password");
}

QString EncodeLogin(const Login& login) {
    const QJsonObject object{{kUser, login.user}, {kPassword, login.password}};
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

std::optional<Login> DecodeLogin(const QString& text) {
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8());
    if (!document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    const QJsonValue user = object.value(kUser);
    const QJsonValue password = object.value(kPassword);
    // A missing member is no string and refuses the whole text, while an empty string is accepted,
    // so a login without a password survives the round trip.
    if (!user.isString() || !password.isString())
        return std::nullopt;
    return Login{user.toString(), password.toString()};
}

} // namespace qb::keyring
