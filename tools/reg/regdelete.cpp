/*
 * Deletes a stored key with its subkeys, but only after CameraKeyRefusal has found it below the
 * product key; DeleteCameraKey asks again itself, so a caller that forgets the check cannot remove
 * anything else.
 */
#include "settings/settings_store.h"
#include "tools/reg/regfile.h"

namespace qb::reg {

QString CameraKeyRefusal(const QString& path) {
    const QStringList parts = path.split(u'\\');
    const QStringList product = settings::kProductKeyPath.toString().split(u'\\');
    // Strictly more parts are required, so the product key itself is refused: against a three-part
    // product key, a three-part path fails and a four-part one goes on to the comparison.
    bool below = parts.size() > product.size();
    // Key names compare as the store compares them: by their case folding.
    for (qsizetype i = 0; below && i < product.size(); ++i)
        below = parts[i].toCaseFolded() == product[i].toCaseFolded();
    if (below)
        return {};
    return QStringLiteral("not a camera's key: only the keys below %1\\%2 are the program's own")
        .arg(kRootName, settings::kProductKeyPath);
}

bool DeleteCameraKey(registry::Store& store, const QString& path, QString& error) {
    error = CameraKeyRefusal(path);
    if (!error.isEmpty())
        return false;
    const registry::Status status = store.DeleteKey(registry::HKEY_CURRENT_USER, path);
    if (status == registry::Status::ERROR_SUCCESS)
        return true;
    if (status == registry::Status::ERROR_FILE_NOT_FOUND) {
        error = QStringLiteral("no such key");
        return false;
    }
    error = registry::StatusText(status);
    if (!store.LastErrorMessage().isEmpty())
        error += QStringLiteral(" (%1)").arg(store.LastErrorMessage());
    return false;
}

} // namespace qb::reg
