#pragma once
#include <QByteArray>
#include <QList>
#include <QString>

namespace qb::app {

// The address history file, urls_used.cam: one address per line, each ended
// by a single line feed, bytes exactly as typed.

// The history path for a current directory, or an empty text when the
// directory does not fit the 255 bytes (terminator included) it is read into;
// then no history is kept in that run.
QString FormHistoryPath(const QByteArray& currentDirectory);
QString FormHistoryPathFromCurrentDirectory();

// Entries of the file, each line read in pieces of at most 298 bytes, each piece
// cut at its first byte below 33 as a signed 8-bit value. A missing or
// unreadable file gives what could be read (nothing).
QList<QByteArray> ReadHistoryFile(const QString& path);

// Writes the entries in order, each followed by one line feed. The file is
// replaced whole or not at all, except where its folder is read-only and the
// file writable: then it is written in place. Failures are silent.
void WriteHistoryFile(const QString& path, const QList<QByteArray>& entries);

} // namespace qb::app
