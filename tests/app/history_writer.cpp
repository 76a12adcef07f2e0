// Writes a history file as whatever user runs it: history_writer PATH [ENTRY...]
#include <QByteArray>
#include <QList>
#include <QString>

#include "app/history_file.h"

int main(int argc, char** argv) {
    if (argc < 2)
        return 2;
    QList<QByteArray> entries;
    for (int i = 2; i < argc; ++i)
        entries.append(QByteArray(argv[i]));
    qb::app::WriteHistoryFile(QString::fromLocal8Bit(argv[1]), entries);
    return 0;
}
