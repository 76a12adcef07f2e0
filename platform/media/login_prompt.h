#pragma once
#include <QDialog>

class QLineEdit;

namespace qb::media {

// The small window that asks for a camera's user name and password. It is not
// modal: other cameras and windows keep working while it is open.
// Object names for tests: "loginPrompt", "loginUser", "loginPassword".
class LoginPrompt final : public QDialog {
    Q_OBJECT
public:
    LoginPrompt(const QString& hostPort, QWidget* parent);

    QString user() const;
    QString password() const;
    void setUser(const QString& user);
    void setPassword(const QString& password);

private:
    QLineEdit* userEdit_;
    QLineEdit* passwordEdit_;
};

} // namespace qb::media
