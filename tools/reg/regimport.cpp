/*
 * Applies parsed sections in file order inside one write transaction. Commit is reached only after
 * the last value has been set, so an error on the way returns with the transaction uncommitted.
 */
#include "tools/reg/regfile.h"

namespace qb::reg {

using registry::Key;
using registry::Status;

bool ApplyRegFile(registry::Store& store, const QList<RegSection>& sections, QString& error) {
    // Builds the message, adding the store's own detail when there is some, and returns false so
    // that each failing step can return the call directly.
    const auto failed = [&](const QString& where, Status status) {
        error = QStringLiteral("%1: %2").arg(where, registry::StatusText(status));
        if (!store.LastErrorMessage().isEmpty())
            error += QStringLiteral(" (%1)").arg(store.LastErrorMessage());
        return false;
    };
    registry::WriteTransaction transaction = store.BeginWrite();
    if (transaction.BeginStatus() != Status::ERROR_SUCCESS)
        return failed(store.Path(), transaction.BeginStatus());
    for (const RegSection& section : sections) {
        const QString keyName = section.path.isEmpty()
                                    ? kRootName.toString()
                                    : kRootName.toString() + QLatin1Char('\\') + section.path;
        Key key;
        // An empty path means the root, which is opened and not created; values listed under it
        // are set there directly.
        if (section.path.isEmpty()) {
            key = store.OpenRoot(registry::HKEY_CURRENT_USER);
        } else if (Status status = store.CreateKey(registry::HKEY_CURRENT_USER, section.path, key);
                   status != Status::ERROR_SUCCESS) {
            return failed(keyName, status);
        }
        for (const RegValue& value : section.values) {
            if (Status status = store.SetValue(key, value.name, value.type, value.data);
                status != Status::ERROR_SUCCESS)
                return failed(keyName + QStringLiteral(" \"%1\"").arg(value.name), status);
        }
    }
    if (Status status = transaction.Commit(); status != Status::ERROR_SUCCESS)
        return failed(store.Path(), status);
    return true;
}

} // namespace qb::reg
