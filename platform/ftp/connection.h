#pragma once
#include <array>
#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include <QByteArray>
#include <QString>
#include <curl/curl.h>

#include "platform/ftp/ftp_error.h"
#include "platform/ftp/session.h"

namespace qb::ftp {

struct Login {
    QString server; // a plain host name or address, as typed
    int port = 21;
    QString user;     // empty: the client library's anonymous login, password unused
    QString password; // passed to the library only, never placed in a URL or message
};

class Connection;

struct Connected {
    std::unique_ptr<Connection> connection; // set when logged in
    std::optional<Error> error;             // set otherwise
};

// One logged-in FTP control connection, kept open across its steps, with
// active (server connects back) data connections and binary transfers. A data
// connection is taken only from the host the control connection talks to.
// It works on its own handle, copied from the session's settings, so that
// closing it (destruction) ends the FTP conversation.
class Connection {
public:
    static Connected Open(const Session& session, const Login& login);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Enters the folder ('/'-separated; a leading '/' is absolute, otherwise it
    // is relative to the login folder; "./" is the login folder). Later puts
    // store into it.
    std::optional<Error> ChangeFolder(const QString& folder);

    // Stores the local file, byte for byte, under the remote name in the current folder.
    std::optional<Error> PutFile(const QString& localPath, const QString& remoteName);

private:
    Connection(CURL* handle, QByteArray origin, QString password, const Session& session);
    // One request on the connection; the error text when it failed.
    std::optional<QString> Perform();
    Error Failure(Step step, const QString& message) const;

    static std::size_t OnServerReply(char* data, std::size_t size, std::size_t count, void* self);
    static int OnSocket(void* self, curl_socket_t socket, curlsocktype purpose);

    CURL* handle_;
    QByteArray origin_;                              // "ftp://host:port"
    QByteArray folderPath_{"/"};                     // where puts go, as a URL path
    QString password_;                               // only to keep it out of messages
    std::chrono::steady_clock::time_point deadline_; // of the whole conversation
    const std::atomic<bool>* cancel_;
    std::array<char, CURL_ERROR_SIZE> errorText_{};
    std::string lastReply_;         // the server's last reply line in this request
    QString refusedDataConnection_; // why a data connection was refused in this request
};

} // namespace qb::ftp
