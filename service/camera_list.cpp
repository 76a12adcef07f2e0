/*
 * Builds the text of a camera listing: a block for each camera in the order of the choice, then
 * one closing line about how many would run.
 */
#include "service/camera_list.h"

#include "platform/keyring/credential_name.h"

namespace qb::service {

QString ListText(const CameraChoice& choice) {
    QString text;
    for (const ChosenCamera& camera : choice.cameras) {
        text += camera.key + u'\n';
        text += (camera.Runs() ? QStringLiteral("    runs: ") : QStringLiteral("    not run: ")) +
                camera.why + u'\n';
        const QString login = keyring::CredentialName(camera.key, keyring::SecretPart::Login);
        const QString ftp = keyring::CredentialName(camera.key, keyring::SecretPart::FtpPassword);
        // Credentials are listed even for a camera that does not run, as long as it has an
        // address.
        if (!camera.address.isEmpty() && !login.isEmpty())
            text += QStringLiteral("    credentials: %1 %2\n").arg(login, ftp);
    }
    const int running = choice.Running();
    // Tested first, since running is 0 for an empty list too.
    if (choice.cameras.empty())
        text += QStringLiteral("No camera's settings are stored.\n");
    else if (running == 0)
        text += QStringLiteral("No camera would run.\n");
    else
        text +=
            QStringLiteral("%1 of %2 cameras would run.\n").arg(running).arg(choice.cameras.size());
    return text;
}

} // namespace qb::service
