/*
 * Replaces % codes in a text with parts of a local time, in one pass from left to right, so
 * replaced text is not scanned again.
 */
#include "capture/time_conversions.h"

#include <array>
#include <ctime>

namespace qb::capture {
namespace {

// Letters outside this list never reach strftime, where an unknown conversion is undefined.
bool IsTimeConversion(QChar letter) {
    static const QString kLetters = QStringLiteral("YmdHMSyjabABpIZ");
    return kLetters.contains(letter);
}

QString Formatted(char letter, const std::tm& local) {
    const std::array<char, 3> format{'%', letter, '\0'};
    std::array<char, 128> written{};
    // Zero is also the answer for an empty result, such as %p where the language has none.
    const std::size_t size = std::strftime(written.data(), written.size(), format.data(), &local);
    return QString::fromLocal8Bit(written.data(), qsizetype(size));
}

} // namespace

QString ExpandTimeConversions(const QString& text, std::int64_t seconds) {
    if (!text.contains(u'%'))
        return text;
    const std::time_t time = static_cast<std::time_t>(seconds);
    std::tm local{};
    // A time that cannot be converted leaves the text unexpanded.
    if (!localtime_r(&time, &local))
        return text;
    QString expanded;
    expanded.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        const QChar next = i + 1 < text.size() ? text[i + 1] : QChar();
        // At the end of the text next is a null character, so a lone '%' is copied. "%%Y" becomes
        // "%Y": the pair gives '%', the extra step skips its second half, and 'Y' is then
        // ordinary.
        if (c != u'%' || (next != u'%' && !IsTimeConversion(next))) {
            expanded += c;
            continue;
        }
        expanded += next == u'%' ? QStringLiteral("%") : Formatted(next.toLatin1(), local);
        ++i;
    }
    return expanded;
}

} // namespace qb::capture
