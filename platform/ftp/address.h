#pragma once
#include <optional>

#include <QString>

namespace qb::ftp {

enum class Protocol {
    Ftp,  // plain FTP, active data connections
    Ftps, // FTP with explicit TLS (AUTH TLS) on control and data connections
    Sftp, // file transfer over SSH
};

// Where the "FTP URL" field points: a bare host (FTP on port 21) or
// "ftp://", "ftps://" or "sftp://" with a host, an optional port and folder.
struct Address {
    Protocol protocol = Protocol::Ftp;
    QString host; // as typed; a bare host is checked when connecting, as always
    int port = 21;
    QString folder; // from the address, percent-decoded; empty when none

    bool operator==(const Address&) const = default;
};

// The address in the typed text; nullopt for anything else: another scheme, a
// user or password inside it, a query or fragment, a bad port or host, or a
// control character (a line break) anywhere.
std::optional<Address> ParseAddress(const QString& typed);

int DefaultPort(Protocol protocol);
const char* ProtocolName(Protocol protocol);

} // namespace qb::ftp
