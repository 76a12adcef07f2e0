#pragma once
#include <QDialog>

class QLineEdit;

namespace qb::mediaview {

// The small window that asks for a camera's user name and password. It is not
// modal: other cameras and windows keep working while it is open.
// Object names for tests: "loginPrompt", "loginUser", "loginPassword".
class LoginPrompt final : public QDialog {
    Q_OBJECT
public:
    LoginPrompt(const QString& hostPort, QWidget* parent);

    QString User() const;
    QString Password() const;
    void SetUser(const QString& user);
    void SetPassword(const QString& password);

private:
    QLineEdit* userEdit_;
    QLineEdit* passwordEdit_;
};

} // namespace qb::mediaview
