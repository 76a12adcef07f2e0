// ParseRegFile on any bytes: a refusal names a line of the file and keeps no
// sections; an accepted file gives only key paths and values the store takes.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include <QByteArray>

#include "fuzz/fuzz_support.h"
#include "tools/reg/regfile.h"

using namespace qb::reg;
using qb::fuzz::Check;

namespace {

// Splits at each backslash, so a leading, trailing or doubled one leaves an empty part and fails.
// Length is counted in code points, so a character that takes two UTF-16 units counts once.
bool SoundPath(const QString& path) {
    // Splitting an empty path would give one empty part, which the test below refuses.
    if (path.isEmpty())
        return true;
    const QStringList parts = path.split(u'\\');
    return std::all_of(parts.begin(), parts.end(), [](const QString& part) {
        return !part.isEmpty() && part.toUcs4().size() <= qb::registry::kMaxKeyNameLength;
    });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const ParseResult result = ParseRegFile(bytes);
    if (!result.Ok()) {
        Check(result.errorLine >= 1 && result.errorLine <= bytes.count('\n') + 1,
              "a fault on a line the file does not have");
        Check(!result.error.isEmpty(), "a fault without a message");
        Check(result.sections.isEmpty(), "a refused file kept sections");
        return 0;
    }
    Check(result.error.isEmpty(), "an accepted file with a message");
    for (const RegSection& section : result.sections) {
        Check(SoundPath(section.path), "an accepted key path the store refuses");
        for (const RegValue& value : section.values) {
            Check(value.name.toUcs4().size() <= qb::registry::kMaxValueNameLength,
                  "an accepted value name over the limit");
        }
    }
    return 0;
}
