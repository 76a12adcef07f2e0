#pragma once
#include <atomic>
#include <functional>
#include <memory>
#include <optional>

#include <QMetaType>
#include <QString>

#include "platform/ftp/passive_servers.h"
#include "platform/ftp/session.h"
#include "platform/ftp/target.h"
#include "retention/remote_deletes.h"

namespace qb::capture {

// One file to send, and names to delete from the server after it.
struct UploadJob {
    QString localPath;
    QString remoteName; // its bare name, also its name on the server
    ftp::Target target;
    std::optional<retention::RemoteDeleteJob> deletes = std::nullopt; // old uploads due to go
};

// What became of one upload.
struct UploadOutcome {
    enum class Result {
        Uploaded,
        NoSession,    // the client library could not make a session
        LoginFailed,  // server name, connection or login
        FolderFailed, // the folder on the server could not be entered
        SendFailed,   // the local file, or the server refused or broke the transfer
    };
    QString localPath;
    QString remoteName;
    QString server;
    QString folder;
    QString remotePath; // where the file went, as the server names it; empty before the put
    Result result = Result::Uploaded;
    QString message; // the client library's text with its detail; never the password
    qint64 milliseconds = 0;

    bool Ok() const { return result == Result::Uploaded; }
};

// Makes the session of one upload; the client library's by default. The session
// ends its steps at once when `cancel` turns true.
using SessionOpener = std::function<std::unique_ptr<ftp::Session>(const QString& agentName,
                                                                  const std::atomic<bool>* cancel)>;

// Connects to the target's server (a bare host: FTP on port 21; or an ftp://,
// ftps:// or sftp:// address), enters its folder ("Path on FTP Server", else
// the address's folder, else "./") and stores the file there. An FTP server
// that cannot make an active data connection gets the file once more in
// passive mode and is added to `passiveServers`, whose servers start passive;
// a server that refuses to rename a file into place is added there too, and
// gets every later file under its name directly (logged once).
// Blocks: run it off the user-interface thread.
UploadOutcome RunUpload(const UploadJob& job, const SessionOpener& openSession,
                        const std::atomic<bool>* cancel, ftp::PassiveServers* passiveServers);

// The agent name of every session, and the text of the box when none can be made.
inline const QString kAgentName = QStringLiteral("_TarnwickOstra");

} // namespace qb::capture

Q_DECLARE_METATYPE(qb::capture::UploadOutcome)
