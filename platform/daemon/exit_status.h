#pragma once

namespace qb::daemon {

// Exit statuses of a program run as a service, as in <sysexits.h>, so that a
// unit can tell a fault of its setup from a crash.
inline constexpr int kExitOk = 0;
inline constexpr int kExitUsage = 64; // EX_USAGE: the command line is wrong
// EX_CONFIG: nothing can run as set up (no camera, a store that cannot be
// read, a second copy). A unit with RestartPreventExitStatus=78 is not
// started again until its setup changes.
inline constexpr int kExitConfig = 78;

} // namespace qb::daemon
