#pragma once
#include <QString>

namespace qb::registry {

// Why the file at path cannot be written, in plain words, as far as its disk
// and folder show it (a read-only disk or folder, a read-only file, a full
// disk); empty when they show nothing wrong.
QString WhyNotWritable(const QString& path);

} // namespace qb::registry
