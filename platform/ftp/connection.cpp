#include "platform/ftp/connection.h"

#include <sys/socket.h>

#include <QDir>
#include <QFile>
#include <QUrl>

#include "platform/core/outside_text.h"
#include "platform/ftp/ftp_log.h"
#include "platform/ftp/ip_address.h"
#include "platform/ftp/trust_text.h"
#include "platform/ftp/url.h"

namespace qb::ftp {
namespace {

QString LibraryText(CURLcode code) {
    return QString::fromUtf8(curl_easy_strerror(code));
}

// A message as a box or a log line may show it: the password masked, one line.
QString ShownMessage(const QString& message, const QString& password) {
    return core::SafeText(core::WithoutSecret(message, password));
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

// A line from the server without its line end, and not too long.
std::string ReplyLine(std::string_view raw) {
    constexpr std::size_t kMaxShown = 200;
    while (!raw.empty() && (raw.back() == '\n' || raw.back() == '\r'))
        raw.remove_suffix(1);
    return std::string(raw.substr(0, kMaxShown));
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
    case Step::Delete:
        return "deletion";
    }
    return "step";
}

// One line per failed step, made of texts already shown safely.
void LogFailure(Protocol protocol, const Error& error, const QString& server) {
    qCWarning(lcFtp).noquote() << QStringLiteral("%1 %2 at %3 failed: %4")
                                      .arg(QLatin1String(ProtocolName(protocol)),
                                           QLatin1String(StepText(error.step)), server,
                                           error.message);
}

std::size_t Discard(char*, std::size_t size, std::size_t count, void*) {
    return size * count;
}

// How long removing what a failed put left may take.
constexpr std::chrono::seconds kRemovalTime{10};

struct SlistDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using SlistPtr = std::unique_ptr<curl_slist, SlistDeleter>;

SlistPtr Commands(std::initializer_list<QByteArray> commands) {
    SlistPtr list;
    for (const QByteArray& command : commands) {
        curl_slist* longer = curl_slist_append(list.get(), command.constData());
        if (!longer)
            return {};
        list.release();
        list.reset(longer);
    }
    return list;
}

// A path as an SFTP command takes it: in quotes, with '"' and '\\' escaped.
QByteArray QuotedPath(const QString& path) {
    QByteArray quoted = "\"";
    for (char c : path.toUtf8()) {
        if (c == '"' || c == '\\')
            quoted += '\\';
        quoted += c;
    }
    return quoted + '"';
}

// The URL path of a folder over SFTP: absolute with a leading '/', otherwise
// under the login's home folder ("/~/").
QByteArray SftpFolderPath(const QString& folder) {
    if (folder.startsWith(u'/'))
        return UrlFolderPath(folder.mid(1));
    return "/~" + UrlFolderPath(folder);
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

Connection::Connection(CURL* handle, QByteArray origin, const Login& login, const Session& session)
    : handle_(handle), origin_(std::move(origin)), protocol_(login.protocol), host_(login.server),
      port_(login.port),
      // FTPS is passive always: a firewall cannot read the encrypted PORT to let the
      // server connect back, and this libcurl (7.87, 7.88) puts no TLS on an accepted
      // data connection.
      passive_(login.passive || login.protocol == Protocol::Ftps),
      knownHostsFile_(session.trust_.knownHostsFile.isEmpty()
                          ? QDir::homePath() + QStringLiteral("/.ssh/known_hosts")
                          : session.trust_.knownHostsFile),
      password_(login.password),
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
        const Error error{Step::Connect, ShownMessage(message, login.password)};
        LogFailure(login.protocol, error, ShownMessage(login.server, login.password));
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
    const bool sftp = login.protocol == Protocol::Sftp;
    std::unique_ptr<Connection> connection(new Connection(
        copy, (sftp ? "sftp://" : "ftp://") + *host + ':' + QByteArray::number(login.port), login,
        session));

    CURL* h = connection->handle_;
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, connection->errorText_.data());
    // The server's replies come through the header callback.
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, &Connection::OnServerReply);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, connection.get());
    // A folder listing that a step may fetch is of no use.
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &Discard);
    curl_easy_setopt(h, CURLOPT_PATH_AS_IS, 1L);
    if (sftp) {
        curl_easy_setopt(h, CURLOPT_SSH_AUTH_TYPES, long(CURLSSH_AUTH_PASSWORD));
        curl_easy_setopt(h, CURLOPT_SSH_KNOWNHOSTS,
                         connection->knownHostsFile_.toLocal8Bit().constData());
        curl_easy_setopt(h, CURLOPT_SSH_KEYFUNCTION, &Connection::OnHostKey);
        curl_easy_setopt(h, CURLOPT_SSH_KEYDATA, connection.get());
        // The folders of a put are made as it needs them.
        curl_easy_setopt(h, CURLOPT_FTP_CREATE_MISSING_DIRS, long(CURLFTP_CREATE_DIR));
    } else {
        curl_easy_setopt(h, CURLOPT_SOCKOPTFUNCTION, &Connection::OnSocket);
        curl_easy_setopt(h, CURLOPT_SOCKOPTDATA, connection.get());
        // "-": listen on the address of the control connection; the server connects back.
        curl_easy_setopt(h, CURLOPT_FTPPORT, connection->passive_ ? nullptr : "-");
        // One CWD with the folder as typed, with its "." and ".." left to the server.
        curl_easy_setopt(h, CURLOPT_FTP_FILEMETHOD, long(CURLFTPMETHOD_SINGLECWD));
        curl_easy_setopt(h, CURLOPT_TRANSFERTEXT, 0L);
        curl_easy_setopt(h, CURLOPT_FTP_CREATE_MISSING_DIRS, long(CURLFTP_CREATE_DIR_NONE));
    }
    if (login.protocol == Protocol::Ftps) {
        // TLS before the login, on the control and every data connection.
        curl_easy_setopt(h, CURLOPT_USE_SSL, long(CURLUSESSL_ALL));
        curl_easy_setopt(h, CURLOPT_FTPSSLAUTH, long(CURLFTPAUTH_TLS));
        if (!session.trust_.caFile.isEmpty())
            curl_easy_setopt(h, CURLOPT_CAINFO, session.trust_.caFile.toLocal8Bit().constData());
    }
    if (!login.user.isEmpty()) {
        curl_easy_setopt(h, CURLOPT_USERNAME, login.user.toUtf8().constData());
        curl_easy_setopt(h, CURLOPT_PASSWORD, login.password.toUtf8().constData());
    }

    // Logs in and stays connected: the later steps reuse this control connection.
    curl_easy_setopt(h, CURLOPT_URL,
                     QByteArray(connection->origin_ + (sftp ? "/~/" : "/")).constData());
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
    if (protocol_ == Protocol::Sftp) {
        // SFTP has no current folder: each put names its whole path.
        folderPath_ = SftpFolderPath(folder);
        return std::nullopt;
    }
    const QByteArray path = UrlFolderPath(folder);
    curl_easy_setopt(handle_, CURLOPT_URL, QByteArray(origin_ + path).constData());
    curl_easy_setopt(handle_, CURLOPT_NOBODY, 1L);
    auto failure = Perform();
    if (failure && lastCode_ == CURLE_REMOTE_ACCESS_DENIED) {
        // The folder may not exist: make each missing level in turn.
        curl_easy_setopt(handle_, CURLOPT_FTP_FILEMETHOD, long(CURLFTPMETHOD_MULTICWD));
        curl_easy_setopt(handle_, CURLOPT_FTP_CREATE_MISSING_DIRS, long(CURLFTP_CREATE_DIR_RETRY));
        failure = Perform();
        curl_easy_setopt(handle_, CURLOPT_FTP_FILEMETHOD, long(CURLFTPMETHOD_SINGLECWD));
        curl_easy_setopt(handle_, CURLOPT_FTP_CREATE_MISSING_DIRS, long(CURLFTP_CREATE_DIR_NONE));
        if (!failure) {
            qCInfo(lcFtp).noquote() << "FTP folder" << core::SafeText(folder) << "at"
                                    << QString::fromUtf8(origin_) << "did not exist and was made";
        }
    }
    if (failure)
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

    const QString dotName = u'.' + remoteName;
    const QByteArray folderUrl = origin_ + folderPath_;
    // The whole file under the dot-name first; then one rename puts it in place.
    SlistPtr renameCommands;
    if (storeDirectly_) {
        // No dot-name: the server is known to refuse the rename.
    } else if (protocol_ == Protocol::Sftp) {
        // An SFTP rename does not replace: the old file goes first ('*': may be absent).
        renameCommands = Commands({"*rm " + QuotedPath(SftpCommandFolder() + remoteName),
                                   "rename " + QuotedPath(SftpCommandFolder() + dotName) + ' ' +
                                       QuotedPath(SftpCommandFolder() + remoteName)});
    } else {
        renameCommands = Commands({"RNFR " + dotName.toUtf8(), "RNTO " + remoteName.toUtf8()});
    }
    auto failure = Store(file, folderUrl + UrlSegment(storeDirectly_ ? remoteName : dotName),
                         renameCommands.get());
    // Whatever the failed put left under the dot-name, empty, in part or whole.
    const bool dotNameLeft = failure && !storeDirectly_;
    if (failure && !storeDirectly_ && lastCode_ == CURLE_QUOTE_ERROR) {
        renameRefusal_ = ShownMessage(*failure, password_);
        failure = Store(file, folderUrl + UrlSegment(remoteName), nullptr);
    }
    std::optional<Error> error;
    if (failure) {
        error = Failure(Step::Put, *failure);
        error->activeDataFailed =
            protocol_ != Protocol::Sftp && !passive_ && refusedDataConnection_.isEmpty() &&
            (lastCode_ == CURLE_FTP_PORT_FAILED || lastCode_ == CURLE_FTP_ACCEPT_TIMEOUT ||
             lastCode_ == CURLE_FTP_ACCEPT_FAILED);
    }
    if (dotNameLeft)
        RemoveQuietly(dotName);
    return error;
}

QString Connection::RemotePath(const QString& remoteName) const {
    // The URL's own leading '/' goes; over SFTP "~/" stands for the home folder.
    const QString folder = QUrl::fromPercentEncoding(folderPath_).mid(1);
    const QString clean = QDir::cleanPath(folder);
    if (clean.isEmpty() || clean == QLatin1String("."))
        return core::SafeText(remoteName);
    return core::SafeText(clean + u'/' + remoteName);
}

QString Connection::SftpCommandFolder() const {
    // SFTP commands take no "~": a path without a leading '/' is under the home folder.
    QString folder = QUrl::fromPercentEncoding(folderPath_);
    if (folder.startsWith(QLatin1String("/~/")))
        folder.remove(0, 3);
    return folder;
}

void Connection::RemoveQuietly(const QString& name) {
    if (cancel_ && cancel_->load())
        return;
    SlistPtr commands;
    if (protocol_ == Protocol::Sftp) {
        commands = Commands({"*rm " + QuotedPath(SftpCommandFolder() + name)});
        curl_easy_setopt(handle_, CURLOPT_QUOTE, commands.get());
    } else {
        // After the change into the folder, which the commands before a
        // request would precede (a connection the failure closed starts anew).
        commands = Commands({"*DELE " + name.toUtf8()});
        curl_easy_setopt(handle_, CURLOPT_POSTQUOTE, commands.get());
    }
    curl_easy_setopt(handle_, CURLOPT_URL, QByteArray(origin_ + folderPath_).constData());
    curl_easy_setopt(handle_, CURLOPT_NOBODY, 1L);
    // A time of its own: the put may have used up the conversation's.
    Perform(std::chrono::steady_clock::now() + kRemovalTime);
    curl_easy_setopt(handle_, CURLOPT_QUOTE, nullptr);
    curl_easy_setopt(handle_, CURLOPT_POSTQUOTE, nullptr);
}

void Connection::StoreDirectly() {
    storeDirectly_ = true;
}

std::optional<Error> Connection::DeleteFile(const QString& folder, const QString& remoteName) {
    const auto refused = [&](const QString& message) {
        return Error{Step::Delete, ShownMessage(message, password_)};
    };
    if (remoteName.isEmpty() || remoteName.contains(u'/') || BreaksCommandLine(remoteName) ||
        BreaksCommandLine(folder)) {
        return refused(DescribeFailure(
            LibraryText(CURLE_URL_MALFORMAT),
            QStringLiteral("\"%1\" is not a plain file name").arg(core::SafeText(remoteName))));
    }
    const bool sftp = protocol_ == Protocol::Sftp;
    const QByteArray folderPath = sftp ? SftpFolderPath(folder) : UrlFolderPath(folder);
    const QByteArray fileUrl = origin_ + folderPath + UrlSegment(remoteName);
    SlistPtr commands;
    if (sftp) {
        // SFTP commands take no "~": a path without a leading '/' is under the home folder.
        QString folderText = QUrl::fromPercentEncoding(folderPath);
        if (folderText.startsWith(QLatin1String("/~/")))
            folderText.remove(0, 3);
        commands = Commands({"rm " + QuotedPath(folderText + remoteName)});
        curl_easy_setopt(handle_, CURLOPT_QUOTE, commands.get());
    } else {
        // After the change into the folder, which the commands before a request would precede.
        commands = Commands({"DELE " + remoteName.toUtf8()});
        curl_easy_setopt(handle_, CURLOPT_POSTQUOTE, commands.get());
    }
    curl_easy_setopt(handle_, CURLOPT_URL, QByteArray(origin_ + folderPath).constData());
    curl_easy_setopt(handle_, CURLOPT_NOBODY, 1L);
    auto failure = Perform();
    curl_easy_setopt(handle_, CURLOPT_QUOTE, nullptr);
    curl_easy_setopt(handle_, CURLOPT_POSTQUOTE, nullptr);
    if (!failure)
        return std::nullopt;
    if (lastCode_ == CURLE_QUOTE_ERROR) {
        const QString refusal = *failure;
        if (Absent(fileUrl))
            return std::nullopt;
        return refused(refusal);
    }
    return refused(*failure);
}

bool Connection::Absent(const QByteArray& fileUrl) {
    curl_easy_setopt(handle_, CURLOPT_URL, fileUrl.constData());
    curl_easy_setopt(handle_, CURLOPT_NOBODY, 1L);
    const auto failure = Perform();
    return failure && lastCode_ == CURLE_REMOTE_FILE_NOT_FOUND;
}

void Connection::UsePassive() {
    passive_ = true;
    if (protocol_ != Protocol::Sftp)
        curl_easy_setopt(handle_, CURLOPT_FTPPORT, nullptr);
}

std::optional<QString> Connection::Store(QFile& file, const QByteArray& url, curl_slist* after) {
    if (!file.seek(0)) {
        return DescribeFailure(LibraryText(CURLE_READ_ERROR),
                               file.fileName() + QStringLiteral(": ") + file.errorString());
    }
    FileSource source{&file};
    curl_easy_setopt(handle_, CURLOPT_URL, url.constData());
    curl_easy_setopt(handle_, CURLOPT_NOBODY, 0L);
    curl_easy_setopt(handle_, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(handle_, CURLOPT_READFUNCTION, &ReadChunk);
    curl_easy_setopt(handle_, CURLOPT_READDATA, &source);
    curl_easy_setopt(handle_, CURLOPT_INFILESIZE_LARGE, curl_off_t(file.size()));
    curl_easy_setopt(handle_, CURLOPT_POSTQUOTE, after);
    const auto failure = Perform();
    // The source and the commands die with this call; the handle must not keep pointing at them.
    curl_easy_setopt(handle_, CURLOPT_UPLOAD, 0L);
    curl_easy_setopt(handle_, CURLOPT_READFUNCTION, nullptr);
    curl_easy_setopt(handle_, CURLOPT_READDATA, nullptr);
    curl_easy_setopt(handle_, CURLOPT_POSTQUOTE, nullptr);
    if (source.failed) {
        return DescribeFailure(LibraryText(CURLE_READ_ERROR),
                               file.fileName() + QStringLiteral(": ") + file.errorString());
    }
    return failure;
}

std::optional<QString> Connection::Perform() {
    return Perform(deadline_);
}

std::optional<QString> Connection::Perform(std::chrono::steady_clock::time_point deadline) {
    // Each step reports its own failure, never one left from an earlier step.
    errorText_[0] = '\0';
    lastReply_.clear();
    refusedDataConnection_.clear();
    using namespace std::chrono;
    const auto left = duration_cast<milliseconds>(deadline - steady_clock::now()).count();
    if (left <= 0) {
        lastCode_ = CURLE_OPERATION_TIMEDOUT;
        return DescribeFailure(LibraryText(CURLE_OPERATION_TIMEDOUT),
                               QStringLiteral("the upload took longer than it may"));
    }
    curl_easy_setopt(handle_, CURLOPT_TIMEOUT_MS, long(left));
    lastCode_ = CURLE_OK;
    hostKeyMatch_.reset();
    const CURLcode code = curl_easy_perform(handle_);
    lastCode_ = code;
    if (code == CURLE_OK)
        return std::nullopt;
    if (auto trust = TrustFailure(code))
        return trust;
    if (!refusedDataConnection_.isEmpty())
        return refusedDataConnection_;
    // A refusal (4xx, 5xx): the server's own words say why.
    if (ReplyCode(lastReply_) >= 400)
        return DescribeFailure(LibraryText(code), QString::fromUtf8(lastReply_));
    return DescribeFailure(LibraryText(code), LibraryDetail(errorText_.data()));
}

Error Connection::Failure(Step step, const QString& message) const {
    const Error error{step, ShownMessage(message, password_)};
    LogFailure(protocol_, error, QString::fromUtf8(origin_));
    return error;
}

std::size_t Connection::OnServerReply(char* data, std::size_t size, std::size_t count, void* self) {
    const std::size_t length = size * count;
    const std::string line = ReplyLine(std::string_view(data, length));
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

std::optional<QString> Connection::TrustFailure(CURLcode code) const {
    if (protocol_ == Protocol::Sftp && hostKeyMatch_ && *hostKeyMatch_ != CURLKHMATCH_OK) {
        return *hostKeyMatch_ == CURLKHMATCH_MISMATCH
                   ? ChangedHostKeyText(host_, port_, knownHostsFile_)
                   : UnknownHostKeyText(host_, port_, knownHostsFile_);
    }
    if (protocol_ == Protocol::Ftps &&
        (code == CURLE_PEER_FAILED_VERIFICATION || code == CURLE_SSL_CACERT_BADFILE ||
         code == CURLE_SSL_ISSUER_ERROR)) {
        return CertificateText(host_, LibraryDetail(errorText_.data()));
    }
    return std::nullopt;
}

int Connection::OnHostKey(CURL*, const curl_khkey*, const curl_khkey*, curl_khmatch match,
                          void* self) {
    static_cast<Connection*>(self)->hostKeyMatch_ = match;
    // Only a key kept for this host, unchanged, is trusted; nothing is ever added.
    return match == CURLKHMATCH_OK ? CURLKHSTAT_FINE : CURLKHSTAT_REJECT;
}

} // namespace qb::ftp
