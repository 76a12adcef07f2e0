#include "platform/ftp/connection.h"

#include <sys/socket.h>

#include <QFile>

#include "platform/ftp/ftp_log.h"
#include "platform/ftp/ip_address.h"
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

// The reply code of a server reply line ("553 Not allowed."), 0 for other lines.
int ReplyCode(std::string_view line) {
    if (line.size() < 3 || (line.size() > 3 && line[3] != ' ' && line[3] != '-'))
        return 0;
    int code = 0;
    for (char c : line.substr(0, 3)) {
        if (c < '0' || c > '9')
            return 0;
        code = code * 10 + (c - '0');
    }
    return code >= 100 ? code : 0;
}

// A line from the server as it may be shown: no line end, no control bytes, not too long.
std::string PrintableLine(std::string_view raw) {
    constexpr std::size_t kMaxShown = 200;
    while (!raw.empty() && (raw.back() == '\n' || raw.back() == '\r'))
        raw.remove_suffix(1);
    std::string line;
    for (char c : raw.substr(0, kMaxShown))
        line += static_cast<unsigned char>(c) < 0x20 || c == 0x7F ? '?' : c;
    return line;
}

// The detail libcurl wrote for this step. This libcurl writes a complaint of
// its own about every accepted data connection ("sa_addr inet_ntop() failed")
// into the buffer, which then hides the real reason: that text says nothing.
QString LibraryDetail(const char* errorBuffer) {
    const QString detail = QString::fromLocal8Bit(errorBuffer);
    if (detail.startsWith(QLatin1String("sa_addr inet_ntop() failed")))
        return {};
    return detail;
}

const char* StepText(Step step) {
    switch (step) {
    case Step::Session:
        return "session";
    case Step::Connect:
        return "login";
    case Step::ChangeFolder:
        return "change of folder";
    case Step::Put:
        return "upload";
    }
    return "step";
}

// One line per failed step (a typed name may hold a line break); the message
// is already free of the password.
void LogFailure(const Error& error, const QString& server) {
    QString line = QStringLiteral("FTP %1 at %2 failed: %3")
                       .arg(QLatin1String(StepText(error.step)), server, error.message);
    for (QChar& c : line) {
        if (c.unicode() < 0x20)
            c = u'?';
    }
    qCWarning(lcFtp).noquote() << line;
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

Connection::Connection(CURL* handle, QByteArray origin, QString password, const Session& session)
    : handle_(handle), origin_(std::move(origin)), password_(std::move(password)),
      deadline_(std::chrono::steady_clock::now() + session.timeouts_.whole),
      cancel_(session.cancel_) {}

Connection::~Connection() {
    // A cancelled conversation ends without waiting for the server's answer to QUIT.
    curl_socket_t control = CURL_SOCKET_BAD;
    if (cancel_ && cancel_->load() &&
        curl_easy_getinfo(handle_, CURLINFO_ACTIVESOCKET, &control) == CURLE_OK &&
        control != CURL_SOCKET_BAD)
        ::shutdown(control, SHUT_RDWR);
    // Sends QUIT on the control connection and closes it.
    curl_easy_cleanup(handle_);
}

Connected Connection::Open(const Session& session, const Login& login) {
    const auto fail = [&](const QString& message) {
        const Error error{Step::Connect, WithoutSecret(message, login.password)};
        LogFailure(error, WithoutSecret(login.server, login.password));
        return Connected{nullptr, error};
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

    CURL* copy = curl_easy_duphandle(session.handle_);
    if (!copy)
        return fail(LibraryText(CURLE_OUT_OF_MEMORY));
    std::unique_ptr<Connection> connection(new Connection(
        copy, "ftp://" + *host + ':' + QByteArray::number(login.port), login.password, session));

    CURL* h = connection->handle_;
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, connection->errorText_.data());
    // The server's replies come through the header callback.
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, &Connection::OnServerReply);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, connection.get());
    curl_easy_setopt(h, CURLOPT_SOCKOPTFUNCTION, &Connection::OnSocket);
    curl_easy_setopt(h, CURLOPT_SOCKOPTDATA, connection.get());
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
    curl_easy_setopt(h, CURLOPT_URL, QByteArray(connection->origin_ + '/').constData());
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
    curl_easy_setopt(handle_, CURLOPT_URL, QByteArray(origin_ + path).constData());
    curl_easy_setopt(handle_, CURLOPT_NOBODY, 1L);
    if (const auto failure = Perform())
        return Failure(Step::ChangeFolder, *failure);
    folderPath_ = path;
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
    curl_easy_setopt(handle_, CURLOPT_URL,
                     QByteArray(origin_ + folderPath_ + UrlSegment(remoteName)).constData());
    curl_easy_setopt(handle_, CURLOPT_NOBODY, 0L);
    curl_easy_setopt(handle_, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(handle_, CURLOPT_READFUNCTION, &ReadChunk);
    curl_easy_setopt(handle_, CURLOPT_READDATA, &source);
    curl_easy_setopt(handle_, CURLOPT_INFILESIZE_LARGE, curl_off_t(file.size()));
    const auto failure = Perform();
    // The source dies with this call; the handle must not keep pointing at it.
    curl_easy_setopt(handle_, CURLOPT_UPLOAD, 0L);
    curl_easy_setopt(handle_, CURLOPT_READFUNCTION, nullptr);
    curl_easy_setopt(handle_, CURLOPT_READDATA, nullptr);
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
    // Each step reports its own failure, never one left from an earlier step.
    errorText_[0] = '\0';
    lastReply_.clear();
    refusedDataConnection_.clear();
    using namespace std::chrono;
    const auto left = duration_cast<milliseconds>(deadline_ - steady_clock::now()).count();
    if (left <= 0)
        return DescribeFailure(LibraryText(CURLE_OPERATION_TIMEDOUT),
                               QStringLiteral("the upload took longer than it may"));
    curl_easy_setopt(handle_, CURLOPT_TIMEOUT_MS, long(left));
    const CURLcode code = curl_easy_perform(handle_);
    if (code == CURLE_OK)
        return std::nullopt;
    if (!refusedDataConnection_.isEmpty())
        return refusedDataConnection_;
    // A refusal (4xx, 5xx): the server's own words say why.
    if (ReplyCode(lastReply_) >= 400)
        return DescribeFailure(LibraryText(code), QString::fromUtf8(lastReply_));
    return DescribeFailure(LibraryText(code), LibraryDetail(errorText_.data()));
}

Error Connection::Failure(Step step, const QString& message) const {
    const Error error{step, WithoutSecret(message, password_)};
    LogFailure(error, QString::fromUtf8(origin_));
    return error;
}

std::size_t Connection::OnServerReply(char* data, std::size_t size, std::size_t count, void* self) {
    const std::size_t length = size * count;
    const std::string line = PrintableLine(std::string_view(data, length));
    // Other header lines (a file's size or date) are the library's own.
    if (ReplyCode(line) > 0)
        static_cast<Connection*>(self)->lastReply_ = line;
    return length;
}

int Connection::OnSocket(void* self, curl_socket_t socket, curlsocktype purpose) {
    if (purpose != CURLSOCKTYPE_ACCEPT)
        return CURL_SOCKOPT_OK;
    // In active mode anyone can connect to the announced port: only the
    // server's host may deliver or take a file.
    auto* connection = static_cast<Connection*>(self);
    char* serverText = nullptr;
    curl_easy_getinfo(connection->handle_, CURLINFO_PRIMARY_IP, &serverText);
    const auto server = serverText ? ParseIpAddress(serverText) : std::nullopt;
    const auto peer = PeerAddress(socket);
    if (server && peer && *server == *peer)
        return CURL_SOCKOPT_OK;
    connection->refusedDataConnection_ =
        QStringLiteral("The data connection came from %1, not from the server at %2; it was "
                       "refused and nothing was sent.")
            .arg(peer ? QString::fromStdString(IpAddressText(*peer))
                      : QStringLiteral("an unknown address"),
                 serverText ? QString::fromUtf8(serverText) : QStringLiteral("an unknown address"));
    return CURL_SOCKOPT_ERROR;
}

} // namespace qb::ftp
