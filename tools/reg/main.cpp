// quillbeam-reg: exports the settings store as a registry editor file, imports one
// back, deletes a camera's stored settings, and keeps its passwords in the
// secrets file of machines without a keyring.
#include <cstdio>

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include "platform/registry/registry_path.h"
#include "platform/registry/store.h"
#include "tools/reg/regfile.h"
#include "tools/reg/regsecret.h"
#include "tools/reg/tool_output.h"

namespace {

using qb::reg::PrintError;
constexpr int kOk = qb::reg::kExitOk;
constexpr int kUsage = qb::reg::kExitUsage;
constexpr int kFailed = qb::reg::kExitFailed;

const char kUsageText[] =
    "Usage: quillbeam-reg [--db PATH] export [KEY] > file.reg\n"
    "       quillbeam-reg [--db PATH] import FILE\n"
    "       quillbeam-reg [--db PATH] delete KEY\n"
    "       quillbeam-reg [--db PATH] secret set CAMERA login|ftp < input\n"
    "       quillbeam-reg secret remove CAMERA login|ftp\n"
    "\n"
    "export  writes KEY (default HKEY_CURRENT_USER\\Software\\_TARNWICK\\Quillbeam)\n"
    "        and all its subkeys in the registry editor's text format.\n"
    "import  reads such a file (UTF-8, or UTF-16LE with a byte-order mark) and\n"
    "        writes all of it, or nothing when the file has a fault.\n"
    "delete  removes KEY, one camera's stored settings, with all its subkeys;\n"
    "        only keys below HKEY_CURRENT_USER\\Software\\_TARNWICK\\Quillbeam.\n"
    "secret set     keeps a camera's login (a user line, then a password line) or\n"
    "               its FTP password (one line), read from standard input (asked\n"
    "               for without echo at a terminal), in the secrets file that\n"
    "               quillbeam-capture reads where no keyring runs\n"
    "               ($XDG_CONFIG_HOME/quillbeam/secrets, made 0600), replacing\n"
    "               what it kept. CAMERA is the camera's key, as\n"
    "               `quillbeam-capture --list` shows it; its settings must be stored.\n"
    "secret remove  removes that part of the camera's entry from the file.\n"
    "--db    the settings database (default: the program's own).\n";

// An empty problem prints the usage text alone, as when no command was given. Returns the exit
// code so that callers can return the call itself.
int Usage(const QString& problem) {
    if (!problem.isEmpty())
        PrintError(problem);
    std::fputs(kUsageText, stderr);
    return kUsage;
}

// Opens the store, telling the user when a damaged file had to be moved aside.
bool OpenStore(qb::registry::Store& store) {
    // A moved file is only reported. Whether work can go on depends on OpenStatus alone.
    if (!store.MovedAsidePath().isEmpty())
        PrintError(
            QStringLiteral("the damaged database was moved to %1").arg(store.MovedAsidePath()));
    if (store.OpenStatus() == qb::registry::Status::ERROR_SUCCESS)
        return true;
    // One arg call with three texts fills all places in a single pass, so a path containing %2 is
    // not taken for a place to fill.
    PrintError(QStringLiteral("%1: %2 (%3)")
                   .arg(store.Path(), qb::registry::StatusText(store.OpenStatus()),
                        store.LastErrorMessage()));
    return false;
}

// Export and delete never make a database where there was none.
bool DatabaseExists(const QString& db) {
    // A directory of that name counts as missing too. The check has to run before a Store is
    // constructed on the path; Import leaves it out and so can start with a new database.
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
    if (!parsed.Ok()) {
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

int Secret(const QString& db, const QStringList& args) {
    if (args.size() != 3)
        return Usage(
            QStringLiteral("secret takes set or remove, a camera's key and login or ftp; the "
                           "secret itself comes from standard input"));
    const std::optional<qb::keyring::SecretPart> part = qb::reg::SecretPartNamed(args[2]);
    if (!part)
        return Usage(QStringLiteral("%1: the part is login or ftp").arg(args[2]));
    const QString secretsPath = qb::keyring::DefaultSecretsFilePath();
    if (args[0] == QLatin1String("remove"))
        return qb::reg::RemoveSecret(secretsPath, args[1], *part);
    if (args[0] != QLatin1String("set"))
        return Usage(QStringLiteral("%1: secret takes set or remove").arg(args[0]));
    QString error;
    const std::optional<QStringList> lines = qb::reg::ReadSecretLines(*part, stdin, error);
    const std::optional<QString> text =
        lines ? qb::reg::SecretTextFrom(*part, *lines, error) : std::nullopt;
    if (!text) {
        PrintError(error + QStringLiteral("; nothing was written"));
        return kUsage;
    }
    return qb::reg::SetSecret(secretsPath, db, args[1], *part, *text);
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
    // Secrets are read from standard input only, never from the arguments.
    if (command == QLatin1String("secret"))
        return Secret(db, args);
    return Usage(QStringLiteral("unknown command or wrong number of arguments"));
}
