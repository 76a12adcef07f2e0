#pragma once
#include <cstdio>

#include <QString>

namespace qb::reg {

// quillbeam-reg's exit statuses.
inline constexpr int kExitOk = 0;
inline constexpr int kExitUsage = 1;
inline constexpr int kExitFailed = 2;

// "quillbeam-reg: message" on standard error.
inline void PrintError(const QString& message) {
    std::fprintf(stderr, "quillbeam-reg: %s\n", message.toLocal8Bit().constData());
}

} // namespace qb::reg
