#include "platform/core/characters.h"

#include <QTextBoundaryFinder>

namespace qb::core {
namespace {

// Where the first `count` characters end (the text's size when it has no more).
qsizetype EndOfCharacters(QStringView text, qsizetype count) {
    // Every character takes at least one UTF-16 unit.
    if (text.size() <= count)
        return text.size();
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype end = 0;
    for (qsizetype i = 0; i < count && end < text.size(); ++i)
        end = finder.toNextBoundary();
    return end < 0 ? text.size() : end;
}

} // namespace

qsizetype CharacterCount(QStringView text) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    while (finder.toNextBoundary() > 0)
        ++count;
    return count;
}

bool MoreCharactersThan(QStringView text, qsizetype count) {
    return EndOfCharacters(text, count) < text.size();
}

QString FirstCharacters(const QString& text, qsizetype count) {
    return text.left(EndOfCharacters(text, count));
}

} // namespace qb::core
