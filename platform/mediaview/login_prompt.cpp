/*
 * Builds the login form and holds the typed text until its owner collects it: FrameView fills in a
 * suggested user, shows the dialog, and when it finishes with Ok reads both fields and then blanks
 * the password. Nothing is validated here, so an accepted prompt may return empty strings.
 */
#include "platform/mediaview/login_prompt.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace qb::mediaview {

LoginPrompt::LoginPrompt(const QString& hostPort, QWidget* parent)
    : QDialog(parent), userEdit_(new QLineEdit(this)), passwordEdit_(new QLineEdit(this)) {
    setObjectName(QStringLiteral("loginPrompt"));
    setWindowTitle(tr("Camera Login"));
    setModal(false);
    userEdit_->setObjectName(QStringLiteral("loginUser"));
    passwordEdit_->setObjectName(QStringLiteral("loginPassword"));
    passwordEdit_->setEchoMode(QLineEdit::Password);

    auto* form = new QFormLayout;
    form->addRow(tr("User name:"), userEdit_);
    form->addRow(tr("Password:"), passwordEdit_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // Both paths end in QDialog::finished, whose result tells FrameView whether to submit the
    // login or remember that it was declined.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    auto* host = new QLabel(tr("The camera at %1 asks for a login.").arg(hostPort), this);
    host->setObjectName(QStringLiteral("loginHost"));
    // Shows the address literally; the label's default automatic format would render text that
    // looks like markup.
    host->setTextFormat(Qt::PlainText);
    layout->addWidget(host);
    layout->addLayout(form);
    layout->addWidget(buttons);
    userEdit_->setFocus();
}

QString LoginPrompt::User() const {
    return userEdit_->text();
}
QString LoginPrompt::Password() const {
    return passwordEdit_->text();
}
void LoginPrompt::SetUser(const QString& user) {
    userEdit_->setText(user);
}
void LoginPrompt::SetPassword(const QString& password) {
    passwordEdit_->setText(password);
}

} // namespace qb::mediaview
