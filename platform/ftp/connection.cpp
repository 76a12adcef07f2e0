#include "platform/ftp/connection.h"

#include <QFile>

#include "platform/ftp/url.h"

namespace qb::ftp {
namespace {

QString LibraryText(CURLcode code) {
    return QString::fromUtf8(curl_easy_strerror(code));
}

// FTP commands end at a line break: such a character in any text that
// reaches a command would start a command of its own.
bool BreaksCommandLine(const QString& text) {
    return text.contains(u'\r') || text.contains(u'\n') || text.contains(QChar(0));
}

struct FileSource {
    QFile* file;
    bool failed = false;
};

size_t ReadChunk(char* buffer, size_t size, size_t count, void* userData) {
    auto* source = static_cast<FileSource*>(userData);
    const qint64 got = source->file->read(buffer, qint64(size * count));
    if (got < 0) {
        source->failed = true;
        return CURL_READFUNC_ABORT;
    }
    return size_t(got);
}

} // namespace

Connection::Connection(CURL* handle, QByteArray origin, QString password)
    : handle(handle), origin(std::move(origin)), password(std::move(password)) {}

Connection::~Connection() {
    // Sends QUIT on the control connection and closes it.
    curl_easy_cleanup(handle);
}

Connected Connection::Open(const Session& session, const Login& login) {
    const auto fail = [&](const QString& message) {
        return Connected{nullptr, Error{Step::Connect, WithoutSecret(message, login.password)}};
    };
    const std::optional<QByteArray> host = UrlHost(login.server);
    if (!host) {
        return fail(DescribeFailure(
            LibraryText(CURLE_URL_MALFORMAT),
            QStringLiteral("\"%1\" is not a plain host name or address").arg(login.server)));
    }
    if (login.port < 1 || login.port > 65535) {
        return fail(DescribeFailure(LibraryText(CURLE_URL_MALFORMAT),
                                    QStringLiteral("port %1 is out of range").arg(login.port)));
    }
    if (BreaksCommandLine(login.user) || BreaksCommandLine(login.password)) {
        return fail(
            DescribeFailure(LibraryText(CURLE_LOGIN_DENIED),
                            QStringLiteral("the user name or password holds a line break")));
    }

    CURL* copy = curl_easy_duphandle(session.handle);
    if (!copy)
        return fail(LibraryText(CURLE_OUT_OF_MEMORY));
    std::unique_ptr<Connection> connection(new Connection(
        copy, "ftp://" + *host + ':' + QByteArray::number(login.port), login.password));

    CURL* h = connection->handle;
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, connection->errorText.data());
    // "-": listen on the address of the control connection; the server connects back.
    curl_easy_setopt(h, CURLOPT_FTPPORT, "-");
    // One CWD with the folder as typed, with its "." and ".." left to the server.
    curl_easy_setopt(h, CURLOPT_FTP_FILEMETHOD, long(CURLFTPMETHOD_SINGLECWD));
    curl_easy_setopt(h, CURLOPT_PATH_AS_IS, 1L);
    curl_easy_setopt(h, CURLOPT_TRANSFERTEXT, 0L);
    curl_easy_setopt(h, CURLOPT_FTP_CREATE_MISSING_DIRS, long(CURLFTP_CREATE_DIR_NONE));
    if (!login.user.isEmpty()) {
        curl_easy_setopt(h, CURLOPT_USERNAME, login.user.toUtf8().constData());
        curl_easy_setopt(h, CURLOPT_PASSWORD, login.password.toUtf8().constData());
    }

    // Logs in and stays connected: the later steps reuse this control connection.
    curl_easy_setopt(h, CURLOPT_URL, QByteArray(connection->origin + '/').constData());
    curl_easy_setopt(h, CURLOPT_NOBODY, 1L);
    if (const auto failure = connection->Perform())
        return fail(*failure);
    return Connected{std::move(connection), std::nullopt};
}

std::optional<Error> Connection::ChangeFolder(const QString& folder) {
    if (BreaksCommandLine(folder)) {
        return Failure(Step::ChangeFolder,
                       DescribeFailure(LibraryText(CURLE_URL_MALFORMAT),
                                       QStringLiteral("the folder name holds a line break")));
    }
    const QByteArray path = UrlFolderPath(folder);
    curl_easy_setopt(handle, CURLOPT_URL, QByteArray(origin + path).constData());
    curl_easy_setopt(handle, CURLOPT_NOBODY, 1L);
    if (const auto failure = Perform())
        return Failure(Step::ChangeFolder, *failure);
    folderPath = path;
    return std::nullopt;
}

std::optional<Error> Connection::PutFile(const QString& localPath, const QString& remoteName) {
    if (remoteName.isEmpty() || remoteName.contains(u'/') || BreaksCommandLine(remoteName)) {
        return Failure(
            Step::Put,
            DescribeFailure(LibraryText(CURLE_URL_MALFORMAT),
                            QStringLiteral("\"%1\" is not a plain file name").arg(remoteName)));
    }
    if (localPath.isEmpty()) {
        return Failure(Step::Put, DescribeFailure(LibraryText(CURLE_READ_ERROR),
                                                  QStringLiteral("no local file was given")));
    }
    QFile file(localPath);
    if (!file.open(QIODevice::ReadOnly)) {
        return Failure(Step::Put,
                       DescribeFailure(LibraryText(CURLE_READ_ERROR),
                                       localPath + QStringLiteral(": ") + file.errorString()));
    }

    FileSource source{&file};
    curl_easy_setopt(handle, CURLOPT_URL,
                     QByteArray(origin + folderPath + UrlSegment(remoteName)).constData());
    curl_easy_setopt(handle, CURLOPT_NOBODY, 0L);
    curl_easy_setopt(handle, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(handle, CURLOPT_READFUNCTION, &ReadChunk);
    curl_easy_setopt(handle, CURLOPT_READDATA, &source);
    curl_easy_setopt(handle, CURLOPT_INFILESIZE_LARGE, curl_off_t(file.size()));
    const auto failure = Perform();
    // The source dies with this call; the handle must not keep pointing at it.
    curl_easy_setopt(handle, CURLOPT_UPLOAD, 0L);
    curl_easy_setopt(handle, CURLOPT_READFUNCTION, nullptr);
    curl_easy_setopt(handle, CURLOPT_READDATA, nullptr);
    if (source.failed) {
        return Failure(Step::Put,
                       DescribeFailure(LibraryText(CURLE_READ_ERROR),
                                       localPath + QStringLiteral(": ") + file.errorString()));
    }
    if (failure)
        return Failure(Step::Put, *failure);
    return std::nullopt;
}

std::optional<QString> Connection::Perform() {
    errorText[0] = '\0';
    const CURLcode code = curl_easy_perform(handle);
    if (code == CURLE_OK)
        return std::nullopt;
    return DescribeFailure(LibraryText(code), QString::fromLocal8Bit(errorText.data()));
}

Error Connection::Failure(Step step, const QString& message) const {
    return Error{step, WithoutSecret(message, password)};
}

} // namespace qb::ftp
