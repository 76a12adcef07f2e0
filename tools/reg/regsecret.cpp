/*
 * Reads a camera's login or FTP password from a terminal or a pipe and keeps it in, or drops it
 * from, the secrets file. Input goes from ReadSecretLines, which gathers raw lines, through
 * SecretTextFrom, which makes one entry text of them, to SetSecret. Both SetSecret and
 * RemoveSecret read the whole file with CurrentLines, change the parsed lines and hand the full
 * result to Write. The readers return nothing plus a message in error; the two commands print
 * their own messages and return an exit status.
 */
#include "tools/reg/regsecret.h"

#include <csignal>
#include <cstring>

#include <QFileInfo>
#include <termios.h>
#include <unistd.h>

#include "platform/keyring/camera_secrets.h"
#include "platform/keyring/private_file.h"
#include "platform/registry/store.h"
#include "settings/settings_store.h"
#include "tools/reg/tool_output.h"

namespace qb::reg {
namespace {

using keyring::SecretPart;
using Outcome = keyring::PrivateFileRead::Outcome;

// Counts the bytes before the line feed, a carriage return included: 4096 pass, the 4097th makes
// ReadLine give up.
constexpr int kMaxLineBytes = 4096;

// The terminal's settings while echo is off, put back however the read ends:
// by its end, or by Ctrl-C or a termination signal.
class EchoOff {
public:
    explicit EchoOff(int fd) : fd_(fd) {
        if (::tcgetattr(fd_, &saved_) != 0)
            return;
        struct termios quiet = saved_;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        // With ECHO off the Enter key would not show either; ECHONL still echoes the line feed, so
        // the next prompt starts on a line of its own.
        quiet.c_lflag |= ECHONL;
        // The order matters: first the settings are stored for the handler, then the handlers are
        // installed, and only then does echo go off. A signal that comes while echo is off thus
        // finds something to restore. This call also constructs the static object before a handler
        // can need it.
        Restoring() = {fd_, saved_};
        struct sigaction restore {};
        restore.sa_handler = &RestoreAndDie;
        ::sigaction(SIGINT, &restore, &previousInt_);
        ::sigaction(SIGTERM, &restore, &previousTerm_);
        // TCSAFLUSH drops input the terminal holds unread, so keys typed ahead of the prompt don't
        // become part of the password. If the change fails, active_ stays false and the destructor
        // leaves the terminal settings alone.
        active_ = ::tcsetattr(fd_, TCSAFLUSH, &quiet) == 0;
    }
    ~EchoOff() {
        if (active_)
            ::tcsetattr(fd_, TCSAFLUSH, &saved_);
        ::sigaction(SIGINT, &previousInt_, nullptr);
        ::sigaction(SIGTERM, &previousTerm_, nullptr);
    }
    // A copy would restore the terminal and the signal handlers a second time when destroyed.
    EchoOff(const EchoOff&) = delete;
    EchoOff& operator=(const EchoOff&) = delete;

private:
    struct Saved {
        int fd = -1;
        struct termios settings {};
    };
    // The signal handler's only way to the settings.
    static Saved& Restoring() {
        static Saved saved;
        return saved;
    }
    static void RestoreAndDie(int signal) {
        ::tcsetattr(Restoring().fd, TCSAFLUSH, &Restoring().settings);
        // Back to the default action, so that raising the signal again ends the process as that
        // signal would have, and the parent sees it. The signal is blocked while its handler runs,
        // so the raised one takes effect on return.
        std::signal(signal, SIG_DFL);
        std::raise(signal);
    }

    int fd_;
    struct termios saved_ {};
    struct sigaction previousInt_ {};
    struct sigaction previousTerm_ {};
    bool active_ = false;
};

// One line without its line end; nothing at the end of the input.
std::optional<QString> ReadLine(std::FILE* input, QString& error) {
    QByteArray line;
    for (;;) {
        const int c = std::fgetc(input);
        if (c == EOF) {
            // End of input with no bytes read leaves error untouched; that is how callers tell it
            // from an overlong line. A last line without a line feed still counts as a line.
            if (line.isEmpty())
                return std::nullopt;
            break;
        }
        if (c == '\n')
            break;
        line += static_cast<char>(c);
        if (line.size() > kMaxLineBytes) {
            error = QStringLiteral("a line of standard input is longer than %1 bytes")
                        .arg(kMaxLineBytes);
            return std::nullopt;
        }
    }
    // Takes off one carriage return, so lines ending in CRLF and LF give the same text.
    if (line.endsWith('\r'))
        line.chop(1);
    return QString::fromUtf8(line);
}

// Prompts go to standard error, which keeps them out of redirected standard output. The echo guard
// lives until ReadLine has its result, so echo is back on when this returns.
std::optional<QString> Ask(std::FILE* input, const char* prompt, bool secret, QString& error) {
    std::fputs(prompt, stderr);
    std::fflush(stderr);
    std::optional<EchoOff> quiet;
    if (secret)
        quiet.emplace(::fileno(input));
    return ReadLine(input, error);
}

QString PartName(SecretPart part) {
    return part == SecretPart::Login ? QStringLiteral("login") : QStringLiteral("FTP password");
}

// A camera's key lies below the product key; its spelling may differ in case.
bool CameraIsStored(const QString& db, const QString& cameraKey) {
    // A missing path or a directory is answered here, before any Store is constructed on it.
    if (!QFileInfo(db).isFile())
        return false;
    registry::Store store(db);
    registry::Key camera;
    return store.OpenStatus() == registry::Status::ERROR_SUCCESS &&
           store.OpenKey(registry::HKEY_CURRENT_USER,
                         settings::kProductKeyPath.toString() + u'\\' + cameraKey,
                         camera) == registry::Status::ERROR_SUCCESS;
}

// The file's lines, or nothing (after saying why) when it must not be touched.
std::optional<std::vector<keyring::SecretsLine>> CurrentLines(const QString& secretsPath) {
    const keyring::PrivateFileRead file = keyring::ReadSecretsFileToRewrite(secretsPath);
    switch (file.outcome) {
    case Outcome::Read:
        if (file.openToOthers)
            PrintError(QStringLiteral("%1 was open to others, who may have read its passwords; "
                                      "it is written again with mode 0600")
                           .arg(secretsPath));
        return keyring::ParseSecretsFile(file.bytes);
    // No file yet is not an error: it counts as no lines, so the first secret can be set.
    case Outcome::Missing:
        return std::vector<keyring::SecretsLine>{};
    case Outcome::Refused:
    case Outcome::Failed:
        break;
    }
    PrintError(file.why + QStringLiteral("; nothing was written"));
    return std::nullopt;
}

int Write(const QString& secretsPath, const QByteArray& bytes) {
    if (const QString why = keyring::WriteSecretsFile(secretsPath, bytes); !why.isEmpty()) {
        PrintError(why + QStringLiteral("; nothing was written"));
        return kExitFailed;
    }
    return kExitOk;
}

} // namespace

std::optional<SecretPart> SecretPartNamed(const QString& name) {
    if (name == QLatin1String("login"))
        return SecretPart::Login;
    if (name == QLatin1String("ftp"))
        return SecretPart::FtpPassword;
    return std::nullopt;
}

// Takes the first line for an FTP password, the first two for a login. The FTP password and the
// login's user must not be empty, but the login's password may be: "viewer" and an empty line make
// a login.
std::optional<QString> SecretTextFrom(SecretPart part, const QStringList& lines, QString& error) {
    if (part == SecretPart::FtpPassword) {
        if (lines.isEmpty() || lines[0].isEmpty()) {
            error = QStringLiteral("no FTP password was given (to drop one, use `secret remove`)");
            return std::nullopt;
        }
        return lines[0];
    }
    if (lines.size() < 2 || lines[0].isEmpty()) {
        error = QStringLiteral("a login needs a user line, then a password line");
        return std::nullopt;
    }
    return keyring::EncodeLogin(keyring::Login{lines[0], lines[1]});
}

// error must be empty on entry: it is tested after a failed read to decide whether ReadLine
// already gave the reason or the input simply ended.
std::optional<QStringList> ReadSecretLines(SecretPart part, std::FILE* input, QString& error) {
    const bool terminal = ::isatty(::fileno(input)) != 0;
    QStringList lines;
    if (!terminal) {
        const int wanted = part == SecretPart::Login ? 2 : 1;
        // Stops at the count needed, two for a login and one for an FTP password, and reads no
        // further lines.
        while (lines.size() < wanted) {
            std::optional<QString> line = ReadLine(input, error);
            if (!line) {
                if (error.isEmpty())
                    error = QStringLiteral("standard input ended before the %1 was read")
                                .arg(PartName(part));
                return std::nullopt;
            }
            lines += *line;
        }
        return lines;
    }
    if (part == SecretPart::Login) {
        std::optional<QString> user = Ask(input, "User: ", false, error);
        if (!user)
            return std::nullopt;
        lines += *user;
    }
    const std::optional<QString> password = Ask(input, "Password: ", true, error);
    // The second prompt is skipped when the first read gave nothing, which keeps the first reason
    // in error.
    const std::optional<QString> again =
        password ? Ask(input, "Password again: ", true, error) : std::nullopt;
    if (!password || !again) {
        if (error.isEmpty())
            error = QStringLiteral("no password was given");
        return std::nullopt;
    }
    if (*password != *again) {
        error = QStringLiteral("the two passwords differ");
        return std::nullopt;
    }
    lines += *password;
    return lines;
}

// Both checks on the caller's input, the key and the text, come before the secrets file is read,
// and failing them is a usage error (1). Trouble with the file itself gives kExitFailed (2).
int SetSecret(const QString& secretsPath, const QString& db, const QString& cameraKey,
              SecretPart part, const QString& text) {
    if (!CameraIsStored(db, cameraKey)) {
        PrintError(
            QStringLiteral("no camera's settings are stored under %1 in %2 (`quillbeam-capture "
                           "--list` shows the keys); nothing was written")
                .arg(cameraKey, db));
        return kExitUsage;
    }
    const keyring::SecretsEntry entry{cameraKey, part, text};
    if (const QString why = keyring::WhyNotStorable(entry); !why.isEmpty()) {
        PrintError(QStringLiteral("the %1 cannot be kept: %2").arg(PartName(part), why));
        return kExitUsage;
    }
    const std::optional<std::vector<keyring::SecretsLine>> lines = CurrentLines(secretsPath);
    if (!lines)
        return kExitFailed;
    const int status = Write(secretsPath, keyring::WithEntry(*lines, entry));
    if (status == kExitOk)
        std::printf("The %s of %s is kept in %s.\n", PartName(part).toLocal8Bit().constData(),
                    cameraKey.toLocal8Bit().constData(), secretsPath.toLocal8Bit().constData());
    return status;
}

int RemoveSecret(const QString& secretsPath, const QString& cameraKey, SecretPart part) {
    const std::optional<std::vector<keyring::SecretsLine>> lines = CurrentLines(secretsPath);
    if (!lines)
        return kExitFailed;
    // Decides whether the file is written at all: when no entry was taken out, the file is left as
    // it is and the command fails.
    bool removed = false;
    const QByteArray bytes = keyring::WithoutEntry(*lines, cameraKey, part, &removed);
    if (!removed) {
        PrintError(
            QStringLiteral("%1 keeps no %2 of %3").arg(secretsPath, PartName(part), cameraKey));
        return kExitFailed;
    }
    return Write(secretsPath, bytes);
}

} // namespace qb::reg
