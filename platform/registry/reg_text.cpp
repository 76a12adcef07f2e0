/*
 * Turns one key and its values into registry editor text, appended to the caller's string.
 * AppendRegKey checks the names before it writes, then passes each value to AppendValue, which
 * picks quoted text or a dword where that gives back the same bytes and a hex list otherwise. No
 * state is kept between calls.
 */
#include "platform/registry/reg_text.h"

#include <QStringDecoder>

namespace qb::registry {
namespace {

// Lines of the registry editor's files stay within this width.
constexpr qsizetype kLineWidth = 80;

bool HasLineBreak(const QString& text) {
    return text.contains(u'\n') || text.contains(u'\r');
}

QString Quoted(const QString& text) {
    QString out = QStringLiteral("\"");
    for (QChar c : text) {
        if (c == u'\\' || c == u'"')
            out.append(u'\\');
        out.append(c);
    }
    out.append(u'"');
    return out;
}

// The text of a REG_SZ value that can be written quoted and read back to the
// same bytes: UTF-8, one NUL at the end and none before, no line breaks.
bool PlainText(const QByteArray& data, QString& text) {
    // The bytes 61 00 pass; 61 alone, 61 00 00 and empty data do not, and go out as hex so that
    // their exact length survives.
    if (data.isEmpty() || data.back() != '\0' || data.indexOf('\0') != data.size() - 1)
        return false;
    // Stateless makes a sequence cut off at the end an error instead of input held back for a next
    // call.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    text = decoder.decode(QByteArrayView(data).chopped(1));
    return !decoder.hasError() && !HasLineBreak(text);
}

void AppendHex(QString& out, const QString& prefix, const QByteArray& data) {
    QString line = prefix;
    for (qsizetype i = 0; i < data.size(); ++i) {
        QString piece = QStringLiteral("%1").arg(
            static_cast<uint>(static_cast<std::uint8_t>(data[i])), 2, 16, QLatin1Char('0'));
        if (i + 1 < data.size())
            piece.append(u',');
        // One column is kept for the backslash: a line of 76 still takes "ff,", one of 77 is
        // broken first. The size test keeps a line holding only its indent from being broken
        // again.
        if (line.size() + piece.size() + 1 > kLineWidth && line.size() > 2) {
            out += line + QStringLiteral("\\\n");
            line = QStringLiteral("  ");
        }
        line += piece;
    }
    out += line + u'\n';
}

void AppendValue(QString& out, const Value& value) {
    const QString name = value.name.isEmpty() ? QStringLiteral("@") : Quoted(value.name);
    QString text;
    if (value.type == REG_SZ && PlainText(value.data, text)) {
        out += name + u'=' + Quoted(text) + u'\n';
        return;
    }
    // The bytes are read lowest first, so 10 00 00 00 becomes dword:00000010. A REG_DWORD of
    // another length falls through to hex.
    if (value.type == REG_DWORD && value.data.size() == 4) {
        std::uint32_t number = 0;
        for (int i = 0; i < 4; ++i)
            number |= static_cast<std::uint32_t>(static_cast<std::uint8_t>(value.data[i]))
                      << (8 * i);
        out += name + QStringLiteral("=dword:%1\n").arg(number, 8, 16, QLatin1Char('0'));
        return;
    }
    // The type number is written in hexadecimal: type 11 gives "hex(b):".
    const QString kind = value.type == REG_BINARY
                             ? QStringLiteral("hex:")
                             : QStringLiteral("hex(%1):").arg(value.type, 0, 16);
    AppendHex(out, name + u'=' + kind, value.data);
}

} // namespace

bool AppendRegKey(QString& out, const QString& fullName, const QList<Value>& values,
                  QString& error) {
    if (HasLineBreak(fullName)) {
        error = QStringLiteral("%1: a key name with a line break cannot be exported").arg(fullName);
        return false;
    }
    for (const Value& value : values) {
        if (HasLineBreak(value.name)) {
            error = QStringLiteral("%1: a value name with a line break cannot be exported")
                        .arg(fullName);
            return false;
        }
    }
    out += u'[' + fullName + QStringLiteral("]\n");
    for (const Value& value : values)
        AppendValue(out, value);
    out += u'\n';
    return true;
}

} // namespace qb::registry
