/*
 * Deletes a job's files from the FTP server over one login and reports which are gone. Trouble
 * before the first deletion fails the whole job, while a file that cannot be deleted is counted
 * and the loop goes on. Each name ends up either in gone or in failed, so the two add up to the
 * job's names.
 */
#include "capture/remote_delete.h"

#include "platform/ftp/connection.h"
#include "retention/retention_log.h"

namespace qb::capture {
retention::RemoteDeleteOutcome RunRemoteDeletes(const retention::RemoteDeleteJob& job,
                                                const SessionOpener& openSession,
                                                const std::atomic<bool>* cancel) {
    retention::RemoteDeleteOutcome outcome;
    outcome.server = job.target.server;
    const auto allFailed = [&](const QString& why) {
        outcome.failed = static_cast<int>(job.names.size());
        outcome.failure = why;
        return outcome;
    };
    const std::optional<ftp::Address> address = ftp::ParseAddress(job.target.server);
    if (!address)
        return allFailed(QStringLiteral("the FTP URL is not an address that can be used"));
    // Declared before the connection opened on it, so it is destroyed after that connection.
    const std::unique_ptr<ftp::Session> session = openSession(kAgentName, cancel);
    if (!session)
        return allFailed(QStringLiteral("no network session could be made"));
    ftp::Connected connected = ftp::Connection::Open(
        *session, ftp::Login{address->host, address->port, job.target.user, job.target.password,
                             address->protocol, /*passive=*/true}); // no data connection is made
    if (!connected.connection)
        return allFailed(connected.error ? connected.error->message : QString());

    for (const retention::RemoteName& name : job.names) {
        // After a cancel the remaining names are counted without asking the server: with five
        // names and a cancel after two deletions, gone holds two and failed is 3.
        if (cancel && cancel->load()) {
            ++outcome.failed;
            continue;
        }
        if (const auto error = connected.connection->DeleteFile(name.folder, name.name)) {
            ++outcome.failed;
            // Only the first error's text is kept; later ones just raise the count.
            if (outcome.failure.isEmpty())
                outcome.failure = error->message;
            continue;
        }
        outcome.gone.push_back(name.id);
        qCInfo(retention::lcRetention).noquote()
            << QStringLiteral("deleted uploaded image %1 in %2 at %3")
                   .arg(retention::LogText(name.name), retention::LogText(name.folder),
                        retention::LogText(job.target.server));
    }
    return outcome;
}

} // namespace qb::capture
