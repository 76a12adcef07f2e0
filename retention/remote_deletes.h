#pragma once
#include <cstdint>
#include <vector>

#include <QMetaType>
#include <QString>

#include "platform/ftp/target.h"

namespace qb::retention {

// One name the program uploaded, due to go from the server.
struct RemoteName {
    std::int64_t id = 0; // its row in the ledger
    QString folder;      // as it was stored in
    QString name;
};

// Names to delete on one server, with the login the camera uses there now.
struct RemoteDeleteJob {
    ftp::Target target;
    std::vector<RemoteName> names;
};

// What became of a job, for the ledger.
struct RemoteDeleteOutcome {
    QString server;
    std::vector<std::int64_t> gone; // deleted, or no longer there
    int failed = 0;                 // left for a later try
    QString failure;                // why the first one failed; empty when none did
};

} // namespace qb::retention

Q_DECLARE_METATYPE(qb::retention::RemoteDeleteOutcome)
