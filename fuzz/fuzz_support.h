#pragma once
// Helpers shared by the fuzz targets.
#include <cstdio>
#include <cstdlib>

#include <QDir>
#include <QString>

namespace qb::fuzz {

// A property of the code under test that must hold; a failure stops the run
// as a crash, so that libFuzzer keeps the input.
inline void Check(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "property failed: %s\n", what);
        std::abort();
    }
}

// A template for a QTemporaryDir on a RAM disk where there is one: the code
// under test syncs its files to disk, which would make every run slow.
inline QString ScratchTemplate(const QString& name) {
    const QDir ram(QStringLiteral("/dev/shm"));
    return (ram.exists() ? ram.path() : QDir::tempPath()) + u'/' + name + QStringLiteral("-XXXXXX");
}

} // namespace qb::fuzz
