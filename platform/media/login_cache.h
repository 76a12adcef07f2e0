#pragma once
#include <map>
#include <mutex>
#include <optional>

#include <QObject>
#include <QString>

namespace qb::media {

struct Login {
    QString user;
    QString password;
    bool operator==(const Login&) const = default;
};

// Camera logins that worked during this run, by "host:port". Kept in memory
// only, never written anywhere. One instance is shared by every media control
// of the program; stream threads read it, the user-interface thread changes it.
class LoginCache final : public QObject {
    Q_OBJECT
public:
    explicit LoginCache(QObject* parent = nullptr);

    std::optional<Login> Find(const QString& hostPort) const;
    void Store(const QString& hostPort, const Login& login);
    // Forgets the login of hostPort only if it is still this one (another
    // control may have stored a newer one meanwhile).
    void Forget(const QString& hostPort, const Login& login);

Q_SIGNALS:
    // A login for hostPort was stored; controls of that host waiting for one retry.
    void loginStored(const QString& hostPort);

private:
    mutable std::mutex mutex_;
    std::map<QString, Login> logins_;
};

} // namespace qb::media
