// quillbeam-reg: exports the settings store as a registry editor file, imports one
// back, and deletes a camera's stored settings.
#include <cstdio>

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include "platform/registry/registry_path.h"
#include "platform/registry/store.h"
#include "tools/reg/regfile.h"

namespace {

constexpr int kOk = 0;
constexpr int kUsage = 1;
constexpr int kFailed = 2;

const char kUsageText[] =
    "Usage: quillbeam-reg [--db PATH] export [KEY] > file.reg\n"
    "       quillbeam-reg [--db PATH] import FILE\n"
    "       quillbeam-reg [--db PATH] delete KEY\n"
    "\n"
    "export  writes KEY (default HKEY_CURRENT_USER\\Software\\_TARNWICK\\Quillbeam)\n"
    "        and all its subkeys in the registry editor's text format.\n"
    "import  reads such a file (UTF-8, or UTF-16LE with a byte-order mark) and\n"
    "        writes all of it, or nothing when the file has a fault.\n"
    "delete  removes KEY, one camera's stored settings, with all its subkeys;\n"
    "        only keys below HKEY_CURRENT_USER\\Software\\_TARNWICK\\Quillbeam.\n"
    "--db    the settings database (default: the program's own).\n";

void PrintError(const QString& message) {
    std::fprintf(stderr, "quillbeam-reg: %s\n", message.toLocal8Bit().constData());
}

int Usage(const QString& problem) {
    if (!problem.isEmpty())
        PrintError(problem);
    std::fputs(kUsageText, stderr);
    return kUsage;
}

// Opens the store, telling the user when a damaged file had to be moved aside.
bool OpenStore(qb::registry::Store& store) {
    if (!store.MovedAsidePath().isEmpty())
        PrintError(
            QStringLiteral("the damaged database was moved to %1").arg(store.MovedAsidePath()));
    if (store.OpenStatus() == qb::registry::Status::ERROR_SUCCESS)
        return true;
    PrintError(QStringLiteral("%1: %2 (%3)")
                   .arg(store.Path(), qb::registry::StatusText(store.OpenStatus()),
                        store.LastErrorMessage()));
    return false;
}

// Export and delete never make a database where there was none.
bool DatabaseExists(const QString& db) {
    if (QFileInfo(db).isFile())
        return true;
    PrintError(QStringLiteral("%1: no such database").arg(db));
    return false;
}

int Export(const QString& db, const QString& keyName) {
    QString path;
    if (!qb::reg::PathBelowRoot(keyName, path))
        return Usage(QStringLiteral("%1: not a key below HKEY_CURRENT_USER").arg(keyName));
    if (!DatabaseExists(db))
        return kFailed;
    qb::registry::Store store(db, qb::registry::kPatientLockWait);
    if (!OpenStore(store))
        return kFailed;
    QString text;
    QString error;
    if (!qb::reg::ExportRegFile(store, path, text, error)) {
        PrintError(error);
        return kFailed;
    }
    const QByteArray bytes = text.toUtf8();
    if (std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout) !=
            static_cast<size_t>(bytes.size()) ||
        std::fflush(stdout) != 0) {
        PrintError(QStringLiteral("cannot write the output"));
        return kFailed;
    }
    return kOk;
}

int Import(const QString& db, const QString& fileName) {
    QFile file(fileName);
    const bool opened = fileName == QLatin1String("-") ? file.open(stdin, QIODevice::ReadOnly)
                                                       : file.open(QIODevice::ReadOnly);
    if (!opened) {
        PrintError(QStringLiteral("%1: %2").arg(fileName, file.errorString()));
        return kFailed;
    }
    const QByteArray bytes = file.readAll();
    // Everything is read and checked before the store is touched.
    const qb::reg::ParseResult parsed = qb::reg::ParseRegFile(bytes);
    if (!parsed.ok()) {
        std::fprintf(stderr, "%s:%d: %s\n", fileName.toLocal8Bit().constData(), parsed.errorLine,
                     parsed.error.toLocal8Bit().constData());
        return kFailed;
    }
    qb::registry::Store store(db, qb::registry::kPatientLockWait);
    if (!OpenStore(store))
        return kFailed;
    QString error;
    if (!qb::reg::ApplyRegFile(store, parsed.sections, error)) {
        PrintError(error);
        return kFailed;
    }
    return kOk;
}

int Delete(const QString& db, const QString& keyName) {
    QString path;
    if (!qb::reg::PathBelowRoot(keyName, path)) {
        PrintError(QStringLiteral("%1: not a key below HKEY_CURRENT_USER; nothing was deleted")
                       .arg(keyName));
        return kUsage;
    }
    if (const QString refusal = qb::reg::CameraKeyRefusal(path); !refusal.isEmpty()) {
        PrintError(QStringLiteral("%1: %2; nothing was deleted").arg(keyName, refusal));
        return kUsage;
    }
    if (!DatabaseExists(db))
        return kFailed;
    qb::registry::Store store(db, qb::registry::kPatientLockWait);
    if (!OpenStore(store))
        return kFailed;
    QString error;
    if (!qb::reg::DeleteCameraKey(store, path, error)) {
        PrintError(QStringLiteral("%1: %2").arg(keyName, error));
        return kFailed;
    }
    return kOk;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    QString db = qb::registry::DefaultRegistryPath();
    if (!args.isEmpty() && (args[0] == QLatin1String("--help") || args[0] == QLatin1String("-h"))) {
        std::fputs(kUsageText, stdout);
        return kOk;
    }
    if (!args.isEmpty() && args[0] == QLatin1String("--db")) {
        if (args.size() < 2)
            return Usage(QStringLiteral("--db needs a path"));
        db = args[1];
        args = args.mid(2);
    }
    if (args.isEmpty())
        return Usage({});
    const QString command = args.takeFirst();
    if (command == QLatin1String("export") && args.size() <= 1)
        return Export(db, args.isEmpty()
                              ? QStringLiteral("HKEY_CURRENT_USER\\Software\\_TARNWICK\\Quillbeam")
                              : args[0]);
    if (command == QLatin1String("import") && args.size() == 1)
        return Import(db, args[0]);
    if (command == QLatin1String("delete") && args.size() == 1)
        return Delete(db, args[0]);
    return Usage(QStringLiteral("unknown command or wrong number of arguments"));
}
