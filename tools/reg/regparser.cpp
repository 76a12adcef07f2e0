/*
 * Turns the bytes of a registry file into sections with typed values, without touching the store.
 * ParseRegFile has DecodeLines split and check the text, then Parser::Run walks the lines once:
 * Section starts a new entry and Value fills the latest one. Hex takes continuation lines by
 * moving the index that Run loops on. The inner methods return only a message and Run adds the
 * line number. The first fault ends the work, and the sections read so far are dropped.
 */
#include <QStringDecoder>
#include <QStringList>

#include "tools/reg/regfile.h"

namespace qb::reg {
namespace {

// The line counts from 1. Each fault must set it, because ParseResult::ok() takes a line of 0 as
// success.
struct Fault {
    int line = 0;
    QString what;
};

// Digits are checked one by one before each conversion, since toUInt with base 16 would also
// accept forms such as a 0x prefix.
bool IsHexDigit(QChar c) {
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

// Splits into lines without their CR/LF, checking the encoding line by line so
// that a fault can name its line.
bool DecodeLines(const QByteArray& bytes, QStringList& lines, Fault& fault) {
    const auto stripCr = [](QString line) {
        if (line.endsWith(u'\r'))
            line.chop(1);
        return line;
    };
    if (bytes.startsWith("\xFE\xFF")) {
        fault = {1, QStringLiteral("UTF-16 big-endian files are not supported")};
        return false;
    }
    if (bytes.startsWith("\xFF\xFE")) {
        const QByteArray body = bytes.mid(2);
        QString line;
        // Stops before an odd last byte, which is reported after the loop: with 5 bytes it reads
        // the pairs at 0 and 2 and leaves byte 4.
        for (qsizetype i = 0; i + 1 < body.size(); i += 2) {
            // The low byte comes first, so 41 00 is U+0041. The casts to unsigned keep bytes above
            // 7F from spreading their sign into the upper half.
            const char16_t unit = static_cast<char16_t>(
                static_cast<std::uint8_t>(body[i]) | (static_cast<std::uint8_t>(body[i + 1]) << 8));
            if (unit == u'\n') {
                lines.append(stripCr(line));
                line.clear();
            } else {
                line.append(QChar(unit));
            }
        }
        // Whatever follows the last line feed is a line too, even when empty. Adding it before the
        // odd-size check makes lines.size() the number of the line that is cut off.
        lines.append(stripCr(line));
        if (body.size() % 2 != 0) {
            fault = {static_cast<int>(lines.size()),
                     QStringLiteral("UTF-16 text ends in the middle of a character")};
            return false;
        }
        for (qsizetype n = 0; n < lines.size(); ++n) {
            const QString& l = lines[n];
            for (qsizetype i = 0; i < l.size(); ++i) {
                const bool pairedHigh =
                    l[i].isHighSurrogate() && i + 1 < l.size() && l[i + 1].isLowSurrogate();
                if (pairedHigh) {
                    // Steps over the low half of a valid pair, so that a surrogate reaching the
                    // other branch stands alone.
                    ++i;
                } else if (l[i].isSurrogate()) {
                    fault = {static_cast<int>(n + 1), QStringLiteral("not valid UTF-16 text")};
                    return false;
                }
            }
        }
        return true;
    }
    QByteArrayView body(bytes);
    if (body.startsWith("\xEF\xBB\xBF"))
        body = body.sliced(3);
    qsizetype start = 0;
    for (int number = 1;; ++number) {
        // Splitting before decoding is sound because the byte 0A never occurs inside a longer
        // UTF-8 sequence. For "a\n" the second round starts at the end of the data, finds an empty
        // line and returns.
        const qsizetype end = body.indexOf('\n', start);
        const QByteArrayView raw = body.sliced(start, (end < 0 ? body.size() : end) - start);
        // A new decoder for each line keeps an error from one line out of the next, so number
        // names the right one.
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        QString line = decoder.decode(raw);
        if (decoder.hasError()) {
            fault = {number, QStringLiteral("not valid UTF-8 text")};
            return false;
        }
        lines.append(stripCr(line));
        if (end < 0)
            return true;
        start = end + 1;
    }
}

// A quoted text at pos (on the opening quote), with \\ and \" as the only
// escapes; pos ends after the closing quote.
bool ParseQuoted(const QString& text, qsizetype& pos, QString& out, QString& error) {
    out.clear();
    // For "a\"b"= the result is a"b and pos ends on the equals sign. When the text is faulty, pos
    // stays where it was.
    for (qsizetype i = pos + 1; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'"') {
            pos = i + 1;
            return true;
        }
        if (c == u'\\') {
            // A backslash as the last character has nothing to escape, so the text is reported as
            // unterminated.
            if (i + 1 >= text.size())
                break;
            const QChar next = text[++i];
            if (next != u'\\' && next != u'"') {
                error = QStringLiteral("unknown escape \\%1 in quoted text").arg(next);
                return false;
            }
            out.append(next);
        } else {
            out.append(c);
        }
    }
    error = QStringLiteral("unterminated quote");
    return false;
}

void SkipSpaces(const QString& text, qsizetype& pos) {
    while (pos < text.size() && (text[pos] == u' ' || text[pos] == u'\t'))
        ++pos;
}

bool ParseHexBytes(QStringView list, QByteArray& out) {
    out.clear();
    // An empty list is a value of zero bytes, which is how AppendHex writes one.
    if (list.trimmed().isEmpty())
        return true;
    for (QStringView item : list.tokenize(u',')) {
        item = item.trimmed();
        // A single digit is accepted, so "a" reads as 0A. Two commas in a row or a comma at the
        // end give an empty item, which is a fault.
        if (item.isEmpty() || item.size() > 2 || !IsHexDigit(item[0]) ||
            (item.size() == 2 && !IsHexDigit(item[1])))
            return false;
        out.append(static_cast<char>(item.toUInt(nullptr, 16)));
    }
    return true;
}

bool ValidKeyPath(const QString& path) {
    if (path.isEmpty())
        return true;
    for (const QString& part : path.split(u'\\')) {
        // The length is counted in whole characters through toUcs4, so one outside the basic plane
        // counts once and not as two surrogates.
        if (part.isEmpty() || part.toUcs4().size() > registry::kMaxKeyNameLength)
            return false;
    }
    return true;
}

// Meant for a single Run over its lines. index_ is a member and not a loop variable because Hex
// moves it past the lines it consumes.
class Parser {
public:
    explicit Parser(QStringList lines) : lines_(std::move(lines)) {}

    bool Run(QList<RegSection>& sections, Fault& fault) {
        if (lines_.isEmpty() || lines_[0].trimmed() != kHeader) {
            fault = {1, QStringLiteral("bad header: the first line must be \"%1\"").arg(kHeader)};
            return false;
        }
        for (index_ = 1; index_ < lines_.size(); ++index_) {
            const QString line = lines_[index_];
            const QString trimmed = line.trimmed();
            // Taken before the value is parsed, so a fault in continued hex data names the line on
            // which the value began.
            const int number = static_cast<int>(index_ + 1);
            if (trimmed.isEmpty() || trimmed.startsWith(u';'))
                continue;
            QString error;
            if (trimmed.startsWith(u'[')) {
                if (!Section(trimmed, sections, error)) {
                    fault = {number, error};
                    return false;
                }
            } else if (trimmed.startsWith(u'"') || trimmed.startsWith(u'@')) {
                if (sections.isEmpty()) {
                    fault = {number, QStringLiteral("value before any [key] section")};
                    return false;
                }
                RegValue value;
                if (!Value(trimmed, value, error)) {
                    fault = {number, error};
                    return false;
                }
                sections.last().values.append(value);
            } else {
                fault = {number, QStringLiteral("expected a [key] section or a value")};
                return false;
            }
        }
        return true;
    }

private:
    bool Section(const QString& line, QList<RegSection>& sections, QString& error) {
        if (!line.endsWith(u']')) {
            error = QStringLiteral("key section without its closing ]");
            return false;
        }
        // Everything between the first and the last bracket, so a ] inside the key name is kept.
        const QString name = line.mid(1, line.size() - 2);
        if (name.startsWith(u'-')) {
            error = QStringLiteral("removing keys is not supported");
            return false;
        }
        RegSection section;
        if (!PathBelowRoot(name, section.path)) {
            error = QStringLiteral("only keys below %1 can be imported").arg(kRootName);
            return false;
        }
        if (!ValidKeyPath(section.path)) {
            error = QStringLiteral("bad key name: empty part or part over %1 characters")
                        .arg(registry::kMaxKeyNameLength);
            return false;
        }
        // A key that appears twice gives two sections; they are not merged here.
        sections.append(section);
        return true;
    }

    bool Value(const QString& line, RegValue& value, QString& error) {
        qsizetype pos = 0;
        // The name stays empty, which stands for the default value. A quoted empty name leads to
        // the same result.
        if (line[0] == u'@') {
            pos = 1;
        } else if (!ParseQuoted(line, pos, value.name, error)) {
            return false;
        }
        if (value.name.toUcs4().size() > registry::kMaxValueNameLength) {
            error =
                QStringLiteral("value name over %1 characters").arg(registry::kMaxValueNameLength);
            return false;
        }
        SkipSpaces(line, pos);
        if (pos >= line.size() || line[pos] != u'=') {
            error = QStringLiteral("expected = after the value name");
            return false;
        }
        ++pos;
        SkipSpaces(line, pos);
        const QString rest = line.mid(pos);

        if (rest.startsWith(u'"')) {
            qsizetype end = 0;
            QString text;
            if (!ParseQuoted(rest, end, text, error))
                return false;
            // Only blanks may follow the closing quote; a comment after the value on the same line
            // is refused.
            if (!rest.mid(end).trimmed().isEmpty()) {
                error = QStringLiteral("unexpected text after the closing quote");
                return false;
            }
            value.type = registry::REG_SZ;
            value.data = text.toUtf8();
            // Text is stored with its closing NUL, so "ab" becomes 61 62 00, the form PlainText
            // expects on export.
            value.data.append('\0');
            return true;
        }
        if (rest.startsWith(u"dword:", Qt::CaseInsensitive)) {
            const QString digits = rest.mid(6).trimmed();
            // Up to eight digits always fit in 32 bits, so the conversion cannot overflow. Shorter
            // forms are allowed: dword:1 is the number 1.
            bool ok = digits.size() >= 1 && digits.size() <= 8;
            for (QChar c : digits)
                ok = ok && IsHexDigit(c);
            if (!ok) {
                error = QStringLiteral("bad dword value: expected 1 to 8 hex digits");
                return false;
            }
            const std::uint32_t number = digits.toUInt(nullptr, 16);
            value.type = registry::REG_DWORD;
            value.data.resize(4);
            // Stored with the lowest byte first, the reverse of AppendValue: dword:00000201
            // becomes 01 02 00 00.
            for (int i = 0; i < 4; ++i)
                value.data[i] = static_cast<char>(number >> (8 * i));
            return true;
        }
        if (rest.startsWith(u"hex", Qt::CaseInsensitive))
            return Hex(rest, value, error);
        if (rest.startsWith(u'-')) {
            error = QStringLiteral("removing values is not supported");
            return false;
        }
        error = QStringLiteral("unknown value format");
        return false;
    }

    // hex:.. or hex(N):.., with lines ending in a backslash continued on the next.
    bool Hex(const QString& first, RegValue& value, QString& error) {
        qsizetype colon = first.indexOf(u':');
        if (colon < 0) {
            error = QStringLiteral("bad hex value: expected hex: or hex(type):");
            return false;
        }
        const QString kind = first.left(colon);
        if (kind.compare(u"hex", Qt::CaseInsensitive) == 0) {
            value.type = registry::REG_BINARY;
        } else {
            const QString type = kind.mid(3);
            // The lengths include both parentheses: "(2)" is 3 long and eight digits make 10,
            // while "()" is too short.
            bool ok = type.size() >= 3 && type.size() <= 10 && type.startsWith(u'(') &&
                      type.endsWith(u')');
            for (QChar c : type.mid(1, type.size() - 2))
                ok = ok && IsHexDigit(c);
            if (!ok) {
                error = QStringLiteral("bad hex value type: expected hex(1 to 8 hex digits)");
                return false;
            }
            value.type = type.mid(1, type.size() - 2).toUInt(nullptr, 16);
        }
        QString list = first.mid(colon + 1).trimmed();
        while (list.endsWith(u'\\')) {
            list.chop(1);
            // Moving index_ here consumes the line, so Run goes on after the last continued one. A
            // blank line or the end of the file cannot continue the data.
            if (++index_ >= lines_.size() || lines_[index_].trimmed().isEmpty()) {
                error = QStringLiteral("hex data ends in \\ but no data follows");
                return false;
            }
            list += lines_[index_].trimmed();
        }
        if (!ParseHexBytes(list, value.data)) {
            error =
                QStringLiteral("bad hex data: expected two-digit hex bytes separated by commas");
            return false;
        }
        return true;
    }

    QStringList lines_;
    qsizetype index_ = 0;
};

} // namespace

bool PathBelowRoot(const QString& fullName, QString& path) {
    for (QStringView root : {kRootName, QStringView(u"HKCU")}) {
        if (fullName.compare(root, Qt::CaseInsensitive) == 0) {
            path.clear();
            return true;
        }
        // The backslash must come right after the root's name, so HKCUx\a is not taken for HKCU.
        // The rest keeps its letter case: hkcu\A\b gives A\b.
        if (fullName.size() > root.size() && fullName[root.size()] == u'\\' &&
            fullName.startsWith(root, Qt::CaseInsensitive)) {
            path = fullName.mid(root.size() + 1);
            return true;
        }
    }
    return false;
}

ParseResult ParseRegFile(const QByteArray& bytes) {
    ParseResult result;
    QStringList lines;
    Fault fault;
    // The parser runs only when every line could be decoded, so fault holds the message of
    // whichever stage failed.
    if (DecodeLines(bytes, lines, fault) && Parser(lines).Run(result.sections, fault))
        return result;
    result.sections.clear();
    result.errorLine = fault.line;
    result.error = fault.what;
    return result;
}

} // namespace qb::reg
