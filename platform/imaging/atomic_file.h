#pragma once
#include <QByteArrayView>
#include <QString>

namespace qb::imaging {

struct WriteResult {
    QString error; // empty on success
    bool Ok() const { return error.isEmpty(); }
};

// Writes `bytes` to `path` so that a reader sees either the old file or the
// whole new one: a temporary file in the same folder is written, flushed to
// disk and renamed over the path. On any failure the previous file stays and
// no temporary file is left behind. The folder must exist.
WriteResult WriteFileAtomically(const QString& path, QByteArrayView bytes);

} // namespace qb::imaging
