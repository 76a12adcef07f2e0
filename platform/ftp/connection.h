#pragma once
#include <array>
#include <memory>
#include <optional>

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
// active (server connects back) data connections and binary transfers.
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
    Connection(CURL* handle, QByteArray origin, QString password);
    // One request on the connection; the error text when it failed.
    std::optional<QString> Perform();
    Error Failure(Step step, const QString& message) const;

    CURL* handle;
    QByteArray origin;          // "ftp://host:port"
    QByteArray folderPath{"/"}; // where puts go, as a URL path
    QString password;           // only to keep it out of messages
    std::array<char, CURL_ERROR_SIZE> errorText{};
};

} // namespace qb::ftp
