#pragma once
#include <QByteArray>
#include <QByteArrayView>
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

// The most of the file that is read (4 MiB: some 150,000 typical addresses;
// of a longer file, the lines that end within it), and the most entries taken
// from it (each costs the main window's list some 350 bytes, so a file of
// line feeds alone would otherwise make 4 million).
inline constexpr qsizetype kMaxHistoryBytes = qsizetype{4} << 20;
inline constexpr qsizetype kMaxHistoryEntries = 200'000;

// Entries of the file, each line read in pieces of at most 298 bytes, each piece
// cut at its first byte below 33 as a signed 8-bit value. A missing or
// unreadable file gives what could be read (nothing). Only a regular file is
// read (a FIFO, a device or a folder gives nothing, at once), and only up to
// the bounds above; a file not read whole is logged.
QList<QByteArray> ReadHistoryFile(const QString& path);

// The entries those bytes hold, by the rule above, at most `limit` of them;
// `consumed`, when given, is set to the number of bytes they came from.
QList<QByteArray> HistoryEntries(QByteArrayView bytes, qsizetype limit = kMaxHistoryEntries,
                                 qsizetype* consumed = nullptr);

// Writes the entries in order, each followed by one line feed. The file is
// replaced whole or not at all, except where its folder is read-only and the
// file writable: then it is written in place. Failures are silent. Only a
// regular file (or a link to one) is replaced, or a missing one made; anything
// else at the path (a FIFO, a device, a folder, a link that leads nowhere) is
// left alone and logged.
void WriteHistoryFile(const QString& path, const QList<QByteArray>& entries);

} // namespace qb::app
