// ReadHistoryFile on any file: it gives the entries the format defines (pieces
// of at most 298 bytes, each cut at its first byte below 33 as a signed
// byte), and entries it read are written and read back unchanged.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QTemporaryDir>

#include "app/history_file.h"
#include "fuzz/fuzz_support.h"

using qb::fuzz::Check;

namespace {

constexpr qsizetype kPiece = 298;

// The format, written out the plain way.
QList<QByteArray> Expected(const QByteArray& file) {
    QList<QByteArray> entries;
    qsizetype at = 0;
    while (at < file.size()) {
        qsizetype end = at;
        while (end < file.size() && end - at < kPiece && file[end] != '\n')
            ++end;
        const qsizetype next = end < file.size() && end - at < kPiece ? end + 1 : end;
        qsizetype cut = at;
        while (cut < end && static_cast<signed char>(file[cut]) >= 33)
            ++cut;
        entries.append(file.mid(at, cut - at));
        at = next;
    }
    return entries;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static QTemporaryDir dir(qb::fuzz::ScratchTemplate(QStringLiteral("qb-fuzz-history")));
    Check(dir.isValid(), "no temporary folder");
    const QString path = dir.filePath(QStringLiteral("urls_used.cam"));
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    {
        QFile file(path);
        Check(file.open(QIODevice::WriteOnly | QIODevice::Truncate), "cannot write the input");
        Check(file.write(bytes) == bytes.size(), "cannot write the input");
    }
    const QList<QByteArray> entries = qb::app::ReadHistoryFile(path);
    Check(entries == Expected(bytes), "entries differ from the format");

    if (std::all_of(entries.begin(), entries.end(),
                    [](const QByteArray& e) { return e.size() < kPiece; })) {
        qb::app::WriteHistoryFile(path, entries);
        Check(qb::app::ReadHistoryFile(path) == entries, "entries changed on the way back");
    }
    return 0;
}
