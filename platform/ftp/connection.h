#pragma once
#include <array>
#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include <QByteArray>
#include <QFile>
#include <QString>
#include <curl/curl.h>

#include "platform/ftp/address.h"
#include "platform/ftp/ftp_error.h"
#include "platform/ftp/session.h"

namespace qb::ftp {

struct Login {
    QString server; // a plain host name or address, as typed
    int port = 21;
    QString user;     // empty: the client library's anonymous login, password unused
    QString password; // passed to the library only, never placed in a URL or message
    Protocol protocol = Protocol::Ftp;
    bool passive = false; // FTP data connections made by the client, not the server
};

class Connection;

struct Connected {
    std::unique_ptr<Connection> connection; // set when logged in
    std::optional<Error> error;             // set otherwise
};

// One logged-in FTP, FTPS or SFTP connection, kept open across its steps, with
// binary transfers and, for FTP, active (server connects back) data
// connections unless told passive; FTPS is always passive. An active data connection is taken only
// from the host the control connection talks to. FTPS checks the server's
// certificate, SFTP its host key; what does not check ends the login.
// It works on its own handle, copied from the session's settings, so that
// closing it (destruction) ends the conversation.
class Connection {
public:
    static Connected Open(const Session& session, const Login& login);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Enters the folder ('/'-separated; a leading '/' is absolute, otherwise it
    // is relative to the login folder; "./" is the login folder), making it
    // when it does not exist. Later puts store into it.
    std::optional<Error> ChangeFolder(const QString& folder);

    // Stores the local file, byte for byte, under the remote name in the
    // current folder: under a dot-name first, renamed into place once whole,
    // so a reader never sees part of it under its name. Where the server
    // refuses the rename, the file is stored under its name directly and the
    // dot-name removed. A put that fails removes what it left under the
    // dot-name (nothing, part of the file or all of it), where the server lets it.
    std::optional<Error> PutFile(const QString& localPath, const QString& remoteName);

    // Deletes the file of that name in the folder (as ChangeFolder takes it;
    // never made). Nothing when the name is gone from the server afterwards:
    // deleted, or not there to begin with. Its failures are not logged: the
    // caller says once what failed on a server.
    std::optional<Error> DeleteFile(const QString& folder, const QString& remoteName);

    // Data connections made by the client from now on (FTP and FTPS).
    void UsePassive();
    // Puts from now on store under the remote name directly, with no dot-name
    // and no rename: for a server known to refuse renames.
    void StoreDirectly();
    // The server's answer when it refused to rename a put into place; none
    // when no put of this connection was refused.
    const std::optional<QString>& RenameRefusal() const { return renameRefusal_; }

    // Where a put of the name lands, as the server names it: relative to the
    // login folder ("cams/door.jpg"; over SFTP the home folder, "~/cams/door.jpg"),
    // or absolute ("/srv/cams/door.jpg").
    QString RemotePath(const QString& remoteName) const;

private:
    Connection(CURL* handle, QByteArray origin, const Login& login, const Session& session);
    // One request on the connection; the error text when it failed. It ends
    // by the conversation's deadline, or the one given.
    std::optional<QString> Perform();
    std::optional<QString> Perform(std::chrono::steady_clock::time_point deadline);
    // Sends the file to the URL, with the commands to run after it.
    std::optional<QString> Store(QFile& file, const QByteArray& url, curl_slist* after);
    // The current folder as SFTP commands name it.
    QString SftpCommandFolder() const;
    // Removes a file of the current folder if the server lets it, within a
    // short time of its own; a failure is ignored.
    void RemoveQuietly(const QString& name);
    std::optional<QString> TrustFailure(CURLcode code) const;
    Error Failure(Step step, const QString& message) const;
    // Whether the server says there is no such file (after a refused delete).
    bool Absent(const QByteArray& fileUrl);

    static std::size_t OnServerReply(char* data, std::size_t size, std::size_t count, void* self);
    static int OnSocket(void* self, curl_socket_t socket, curlsocktype purpose);
    static int OnHostKey(CURL*, const curl_khkey*, const curl_khkey*, curl_khmatch match,
                         void* self);

    CURL* handle_;
    QByteArray origin_;          // "ftp://host:port" or "sftp://host:port"
    QByteArray folderPath_{"/"}; // where puts go, as a URL path
    Protocol protocol_;
    QString host_;
    int port_;
    bool passive_;
    bool storeDirectly_ = false;
    std::optional<QString> renameRefusal_;
    QString knownHostsFile_;
    QString password_;                               // only to keep it out of messages
    std::chrono::steady_clock::time_point deadline_; // of the whole conversation
    const std::atomic<bool>* cancel_;
    std::array<char, CURL_ERROR_SIZE> errorText_{};
    std::string lastReply_;                    // the server's last reply line in this request
    QString refusedDataConnection_;            // why a data connection was refused in this request
    CURLcode lastCode_ = CURLE_OK;             // of the last request
    std::optional<curl_khmatch> hostKeyMatch_; // how the SFTP host key compared
};

} // namespace qb::ftp
