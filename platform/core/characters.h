#pragma once
#include <QString>
#include <QStringView>

namespace qb::core {

// Length limits and cuts count characters as the user sees them: grapheme
// clusters. A letter with its combining marks, an emoji with its modifiers and
// joiners, a flag's two regional indicators, a syllable of Hangul jamo and a
// CR LF line break are one character each; none is ever cut in two.
qsizetype CharacterCount(QStringView text);

// Whether text holds more than `count` characters, looking no further than that.
bool MoreCharactersThan(QStringView text, qsizetype count);

// The first `count` characters of text, each whole.
QString FirstCharacters(const QString& text, qsizetype count);

} // namespace qb::core
