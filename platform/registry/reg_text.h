#pragma once
#include <QList>
#include <QString>
#include <QStringView>

#include "platform/registry/store.h"

// The registry editor's text format ("*.reg"), as quillbeam-reg exports and
// imports it and the program writes what it could not save.
namespace qb::registry {

inline constexpr QStringView kRegRootName = u"HKEY_CURRENT_USER";
inline constexpr QStringView kRegFileHeader = u"Windows Registry Editor Version 5.00";

// Appends the key's "[full name]" line and one line (or several joined by a
// backslash) per value, then a blank line. Returns false with a message, and
// appends nothing, when a name holds a line break, which the format cannot carry.
bool AppendRegKey(QString& out, const QString& fullName, const QList<Value>& values,
                  QString& error);

} // namespace qb::registry
