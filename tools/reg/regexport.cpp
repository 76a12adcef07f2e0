/*
 * Turns one registry key and everything below it into registry text. StoredName first resolves the
 * asked path to an open key and its stored spelling. AppendTree takes that key over and walks down
 * from it, and each key it meets goes through AppendKeyValues, which gathers the values and hands
 * them to registry::AppendRegKey. They all append to the caller's one string, and the first
 * failure ends the export with a message.
 */
#include <vector>

#include "platform/registry/reg_text.h"
#include "tools/reg/regfile.h"

namespace qb::reg {
namespace {

using registry::Key;
using registry::Status;
using registry::Store;
using registry::Value;

// The [key] line and the values of one key.
bool AppendKeyValues(Store& store, const Key& key, const QString& fullName, QString& out,
                     QString& error) {
    QList<Value> values;
    Value value;
    Status status = Status::ERROR_SUCCESS;
    for (std::uint32_t i = 0; (status = store.EnumValue(key, i, value)) == Status::ERROR_SUCCESS;
         ++i)
        values.append(value);
    // Running out of items is the normal end of the loop above. A key without values gets there at
    // i = 0 and is still passed on, with an empty list.
    if (status != Status::ERROR_NO_MORE_ITEMS) {
        error = QStringLiteral("%1: %2").arg(fullName, registry::StatusText(status));
        return false;
    }
    return registry::AppendRegKey(out, fullName, values, error);
}

// The key and all its subkeys, depth first in creation order. The walk keeps
// its own stack: a store may hold keys nested deeper than the call stack takes.
bool AppendTree(Store& store, Key key, const QString& fullName, QString& out, QString& error) {
    // One level of the path from the start key down to the key being visited. nextChild is the
    // index to resume at when the levels above it have been popped.
    struct Open {
        Key key;
        QString fullName;
        std::uint32_t nextChild = 0;
    };
    if (!AppendKeyValues(store, key, fullName, out, error))
        return false;
    std::vector<Open> path;
    path.push_back({std::move(key), fullName});
    while (!path.empty()) {
        Open& parent = path.back();
        QString child;
        const Status status = store.EnumKey(parent.key, parent.nextChild, child);
        if (status == Status::ERROR_NO_MORE_ITEMS) {
            path.pop_back();
            continue;
        }
        if (status != Status::ERROR_SUCCESS) {
            error = QStringLiteral("%1: %2").arg(parent.fullName, registry::StatusText(status));
            return false;
        }
        // Counted up before the push, while the reference still holds. With children A and B, and
        // A1 below A, the order is start, A, A1; A1 and A are popped, and the start key resumes at
        // index 1 with B.
        ++parent.nextChild;
        Key sub;
        if (Status opened = store.OpenKey(parent.key, child, sub);
            opened != Status::ERROR_SUCCESS) {
            // One arg call with all three strings fills the places in a single pass, so a key name
            // that itself contains %3 stays as it is.
            error = QStringLiteral("%1\\%2: %3")
                        .arg(parent.fullName, child, registry::StatusText(opened));
            return false;
        }
        QString subName = parent.fullName + u'\\' + child;
        if (!AppendKeyValues(store, sub, subName, out, error))
            return false;
        path.push_back({std::move(sub), std::move(subName)}); // `parent` is stale from here
    }
    return true;
}

// The stored spelling of each part of path (names match without regard to case).
bool StoredName(Store& store, const QString& path, QString& fullName, Key& key) {
    key = store.OpenRoot(registry::HKEY_CURRENT_USER);
    fullName = kRootName.toString();
    // Splitting an empty string gives one empty part, not none, so without this return the root
    // would be searched for a child with an empty name.
    if (path.isEmpty())
        return key.IsOpen();
    for (const QString& part : path.split(u'\\')) {
        QString child;
        bool found = false;
        for (std::uint32_t i = 0; store.EnumKey(key, i, child) == Status::ERROR_SUCCESS; ++i) {
            if (child.toCaseFolded() == part.toCaseFolded()) {
                found = true;
                break;
            }
        }
        Key next;
        if (!found || store.OpenKey(key, child, next) != Status::ERROR_SUCCESS)
            return false;
        key = std::move(next);
        // Adds the name as enumerated, not as asked for: "software\app" comes out as
        // "Software\App" if the store spells it so.
        fullName += u'\\' + child;
    }
    return true;
}

} // namespace

bool ExportRegFile(Store& store, const QString& path, QString& text, QString& error) {
    QString fullName;
    Key key;
    if (!StoredName(store, path, fullName, key)) {
        error =
            QStringLiteral("%1: no such key")
                .arg(path.isEmpty() ? kRootName.toString() : kRootName.toString() + u'\\' + path);
        return false;
    }
    // Assigned only once the key is found, so an unknown path leaves the caller's text alone. A
    // failure later in the walk leaves the part written so far.
    text = kHeader.toString() + QStringLiteral("\n\n");
    return AppendTree(store, std::move(key), fullName, text, error);
}

} // namespace qb::reg
