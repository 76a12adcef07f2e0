#pragma once
#include <optional>

#include <QByteArray>

namespace qb::soak {

struct ProcessResources {
    double rssMiB = 0; // resident memory
    int fds = 0;       // open file descriptors
    int threads = 0;
};

// The resident size and thread count of a /proc/<pid>/status text; nullopt
// when either line is missing.
std::optional<ProcessResources> ParseProcStatus(const QByteArray& status);

// This process's resources from /proc/self; nullopt where /proc cannot be read.
std::optional<ProcessResources> ReadOwnResources();

} // namespace qb::soak
