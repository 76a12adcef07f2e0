#pragma once
#include <QString>

namespace qb::ftp {

// The step of an upload that failed, so that callers can react to each.
enum class Step {
    Session,      // the client handle could not be made
    Connect,      // server text, name lookup, connection or login
    ChangeFolder, // the remote folder could not be entered
    Put,          // the local file could not be read or the server refused or broke the transfer
    Delete,       // the server refused to delete a file
};

struct Error {
    Step step;
    QString message; // the client library's text with its detail: one line, never the password
    // The server could not make an active data connection (it refused PORT and
    // EPRT, or did not connect back in time): passive mode may work.
    bool activeDataFailed = false;
};

// "<library text>: <detail>", or the library text alone when the detail adds nothing.
QString DescribeFailure(const QString& libraryText, const QString& detail);

} // namespace qb::ftp
