/*
 * Turns a stored key and everything below it into registry editor text. ExportRegFile has
 * StoredName find the key and its stored spelling, writes the header, and hands the open key to
 * AppendTree, which calls AppendKeyValues for each key it reaches. AppendValue then picks a
 * quoted, dword or hex form that keeps the value's bytes. All of them append to one string, so
 * after a failure it may hold part of the tree and must not be used.
 */
#include <vector>

#include <QStringDecoder>

#include "tools/reg/regfile.h"

namespace qb::reg {
namespace {

using registry::Key;
using registry::Status;
using registry::Store;
using registry::Value;

// Lines of the registry editor's files stay within this width.
constexpr qsizetype kLineWidth = 80;

// The format is read line by line, so a break inside quotes would cut the entry in two. Text
// values with a break fall back to hex; names have no such form and stop the export.
bool HasLineBreak(const QString& text) {
    return text.contains(u'\n') || text.contains(u'\r');
}

// The counterpart of ParseQuoted: C:\a is written as "C:\\a".
QString Quoted(const QString& text) {
    QString out = QStringLiteral("\"");
    for (QChar c : text) {
        if (c == u'\\' || c == u'"')
            out.append(u'\\');
        out.append(c);
    }
    out.append(u'"');
    return out;
}

// The text of a REG_SZ value that can be written quoted and read back to the
// same bytes: UTF-8, one NUL at the end and none before, no line breaks.
bool PlainText(const QByteArray& data, QString& text) {
    // The bytes 61 00 62 00 have their first NUL at 1 and not at 3, so they go out as hex. Empty
    // data does too, because reading "" back would add a NUL.
    if (data.isEmpty() || data.back() != '\0' || data.indexOf('\0') != data.size() - 1)
        return false;
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    text = decoder.decode(QByteArrayView(data).chopped(1));
    return !decoder.hasError() && !HasLineBreak(text);
}

void AppendHex(QString& out, const QString& prefix, const QByteArray& data) {
    QString line = prefix;
    for (qsizetype i = 0; i < data.size(); ++i) {
        QString piece = QStringLiteral("%1").arg(
            static_cast<uint>(static_cast<std::uint8_t>(data[i])), 2, 16, QLatin1Char('0'));
        if (i + 1 < data.size())
            piece.append(u',');
        // The 1 keeps room for the trailing backslash. With a piece of 3, a line of 76 still takes
        // it (80), while one of 77 is broken first. The test for more than 2 keeps a line holding
        // only its indent from being broken again.
        if (line.size() + piece.size() + 1 > kLineWidth && line.size() > 2) {
            out += line + QStringLiteral("\\\n");
            line = QStringLiteral("  ");
        }
        line += piece;
    }
    out += line + u'\n';
}

void AppendValue(QString& out, const Value& value) {
    const QString name = value.name.isEmpty() ? QStringLiteral("@") : Quoted(value.name);
    QString text;
    if (value.type == registry::REG_SZ && PlainText(value.data, text)) {
        out += name + u'=' + Quoted(text) + u'\n';
        return;
    }
    // A dword of any other size cannot be shown as eight digits, so it is written as hex with its
    // type number.
    if (value.type == registry::REG_DWORD && value.data.size() == 4) {
        std::uint32_t number = 0;
        // The lowest byte comes first: 01 02 00 00 gives 0x201, written as dword:00000201.
        for (int i = 0; i < 4; ++i)
            number |= static_cast<std::uint32_t>(static_cast<std::uint8_t>(value.data[i]))
                      << (8 * i);
        out += name + QStringLiteral("=dword:%1\n").arg(number, 8, 16, QLatin1Char('0'));
        return;
    }
    const QString kind = value.type == registry::REG_BINARY
                             ? QStringLiteral("hex:")
                             : QStringLiteral("hex(%1):").arg(value.type, 0, 16);
    AppendHex(out, name + u'=' + kind, value.data);
}

// The [key] line and the values of one key.
bool AppendKeyValues(Store& store, const Key& key, const QString& fullName, QString& out,
                     QString& error) {
    if (HasLineBreak(fullName)) {
        error = QStringLiteral("%1: a key name with a line break cannot be exported").arg(fullName);
        return false;
    }
    out += u'[' + fullName + QStringLiteral("]\n");
    Value value;
    Status status = Status::ERROR_SUCCESS;
    for (std::uint32_t i = 0; (status = store.EnumValue(key, i, value)) == Status::ERROR_SUCCESS;
         ++i) {
        if (HasLineBreak(value.name)) {
            error = QStringLiteral("%1: a value name with a line break cannot be exported")
                        .arg(fullName);
            return false;
        }
        AppendValue(out, value);
    }
    out += u'\n';
    // The loop stops at the first status that is not success, so running out of values has to be
    // told apart from a real failure.
    if (status != Status::ERROR_NO_MORE_ITEMS) {
        error = QStringLiteral("%1: %2").arg(fullName, registry::StatusText(status));
        return false;
    }
    return true;
}

// The key and all its subkeys, depth first in creation order. The walk keeps
// its own stack: a store may hold keys nested deeper than the call stack takes.
bool AppendTree(Store& store, Key key, const QString& fullName, QString& out, QString& error) {
    // One key on the way down from the starting key, kept open, with the index of the child to
    // visit next.
    struct Open {
        Key key;
        QString fullName;
        std::uint32_t nextChild = 0;
    };
    // The starting key is written here, and each other key as soon as it is opened, so a parent
    // comes before its children. For a with children b and c, and d below b, the order is a, b, d,
    // c.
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
        // Has to happen before the push below, which may move the vector's elements.
        ++parent.nextChild;
        Key sub;
        if (Status opened = store.OpenKey(parent.key, child, sub);
            opened != Status::ERROR_SUCCESS) {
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
    // Splitting an empty path would give one empty part and search for a key without a name.
    if (path.isEmpty())
        return key.IsOpen();
    for (const QString& part : path.split(u'\\')) {
        QString child;
        bool found = false;
        // Listing the children is what yields the stored spelling. A failed listing ends the loop
        // and counts as not found.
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
    text = kHeader.toString() + QStringLiteral("\n\n");
    return AppendTree(store, std::move(key), fullName, text, error);
}

} // namespace qb::reg
