#pragma once
#include <QByteArray>
#include <QList>
#include <QString>

#include "platform/registry/reg_text.h"
#include "platform/registry/store.h"

namespace qb::reg {

inline constexpr QStringView kRootName = registry::kRegRootName;
inline constexpr QStringView kHeader = registry::kRegFileHeader;

struct RegValue {
    QString name; // empty: the default value, written @
    registry::ValueType type = registry::REG_NONE;
    QByteArray data;
};

// One [key] section: the path below HKEY_CURRENT_USER (empty for the root itself).
struct RegSection {
    QString path;
    QList<RegValue> values;
};

struct ParseResult {
    QList<RegSection> sections;
    int errorLine = 0; // 1-based; 0 when the file is sound
    QString error;
    bool Ok() const { return errorLine == 0; }
};

// Reads the registry editor's text format: UTF-8 (optionally with a byte-order
// mark) or UTF-16LE with a byte-order mark, CRLF or LF line ends, hex data
// continued over lines ending in a backslash. Stops at the first fault.
ParseResult ParseRegFile(const QByteArray& bytes);

// Writes every section's values into the store in one transaction; keys are
// created as needed. On failure nothing is changed and the message says why.
bool ApplyRegFile(registry::Store& store, const QList<RegSection>& sections, QString& error);

// The registry editor's text for the key at path (below HKEY_CURRENT_USER;
// empty for the root) and all its subkeys, in creation order. Returns false
// with a message when the key does not exist or cannot be written in this format.
bool ExportRegFile(registry::Store& store, const QString& path, QString& text, QString& error);

// "HKEY_CURRENT_USER\a\b" (or HKCU\a\b) -> "a\b"; false for another root.
bool PathBelowRoot(const QString& fullName, QString& path);

// Why a path below HKEY_CURRENT_USER is not a camera's key, or nothing when it
// is one: a camera's key lies below the product key (letter case aside).
QString CameraKeyRefusal(const QString& path);

// Removes a camera's key (path below HKEY_CURRENT_USER) with everything below
// it. Any other key is refused, and a missing one reported, with a message.
bool DeleteCameraKey(registry::Store& store, const QString& path, QString& error);

} // namespace qb::reg
