#pragma once
#include <QByteArray>
#include <QString>
#include <QtGlobal>

namespace qb::service {

// Whether standard error is the journal's stream ($JOURNAL_STREAM names its
// device and inode): lines then carry their priority.
bool StandardErrorIsJournal();

// One line for standard error, "category: message" with every line break a
// blank (the journal keeps one entry a line), led by its syslog priority
// ("<4>" for a warning) when it goes to the journal.
QByteArray StandardErrorLine(QtMsgType type, const char* category, const QString& message,
                             bool journal);

} // namespace qb::service
