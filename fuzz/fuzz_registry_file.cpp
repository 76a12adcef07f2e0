// The settings store opened on any file, as after a crash, a full disk or an
// editor's mishap: it must open (moving a damaged file aside) or refuse, and
// whatever it then holds must export (quillbeam-reg export) to a file that
// imports again, or be refused with a message.
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "fuzz/fuzz_support.h"
#include "platform/registry/store.h"
#include "tools/reg/regfile.h"

using namespace qb::registry;
using qb::fuzz::Check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static QTemporaryDir dir(qb::fuzz::ScratchTemplate(QStringLiteral("qb-fuzz-registry")));
    Check(dir.isValid(), "no temporary folder");
    QDir folder(dir.path());
    for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden))
        folder.remove(name); // the last run's database, its journal and files moved aside
    const QString path = folder.filePath(QStringLiteral("registry.sqlite"));
    {
        QFile file(path);
        Check(file.open(QIODevice::WriteOnly), "cannot write the input");
        Check(file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size)) ==
                  static_cast<qint64>(size),
              "cannot write the input");
    }

    Store store(path);
    if (store.OpenStatus() != Status::ERROR_SUCCESS)
        return 0;
    QString text;
    QString error;
    if (!qb::reg::ExportRegFile(store, QString(), text, error)) {
        Check(!error.isEmpty(), "an export refused without a message");
        return 0;
    }
    const qb::reg::ParseResult back = qb::reg::ParseRegFile(text.toUtf8());
    if (!back.Ok())
        std::fprintf(stderr, "line %d: %s\n", back.errorLine, qPrintable(back.error));
    Check(back.Ok(), "an export that does not import");
    return 0;
}
