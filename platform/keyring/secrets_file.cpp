#include "platform/keyring/secrets_file.h"

#include <QStringDecoder>

#include "platform/core/private_folder.h"
#include "platform/keyring/camera_secrets.h"

namespace qb::keyring {
namespace {

constexpr QLatin1StringView kLoginSuffix(":login");
constexpr QLatin1StringView kFtpSuffix(":ftp-password");

bool Escaped(unsigned char c) {
    return c <= ' ' || c == 0x7F || c == '%' || c == '=' || c == '#';
}

QByteArray EncodeEntryName(const QString& name) {
    QByteArray out;
    for (const char byte : name.toUtf8()) {
        const auto c = static_cast<unsigned char>(byte);
        if (Escaped(c))
            out += '%' + QByteArray::number(c, 16).toUpper().rightJustified(2, '0');
        else
            out += byte;
    }
    return out;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

std::optional<QString> Utf8(QByteArrayView bytes) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

// The entry name, or why the line's name part is none.
std::optional<QString> DecodeEntryName(QByteArrayView encoded, QString& fault) {
    QByteArray bytes;
    for (qsizetype i = 0; i < encoded.size(); ++i) {
        const char c = encoded[i];
        if (c == '%') {
            const int high = i + 2 < encoded.size() ? HexDigit(encoded[i + 1]) : -1;
            const int low = high >= 0 ? HexDigit(encoded[i + 2]) : -1;
            if (low < 0) {
                fault = QStringLiteral("a '%' in the entry name is not followed by two hex digits");
                return std::nullopt;
            }
            bytes += static_cast<char>(high * 16 + low);
            i += 2;
        } else if (Escaped(static_cast<unsigned char>(c))) {
            fault = QStringLiteral("the entry name holds a blank or a control character "
                                   "(write it as %XX, a blank as %20; nothing stands around "
                                   "the '=')");
            return std::nullopt;
        } else {
            bytes += c;
        }
    }
    std::optional<QString> name = Utf8(bytes);
    if (!name)
        fault = QStringLiteral("the entry name is not UTF-8");
    return name;
}

SecretsLine ParseLine(QByteArrayView bytes) {
    SecretsLine line;
    line.bytes = bytes.toByteArray();
    if (bytes.isEmpty() || bytes.front() == '#')
        return line;
    const qsizetype equals = bytes.indexOf('=');
    if (equals < 0) {
        line.fault = QStringLiteral("it has no '=' (an entry is ENTRY=TEXT)");
        return line;
    }
    const std::optional<QString> name = DecodeEntryName(bytes.first(equals), line.fault);
    if (!name)
        return line;
    SecretsEntry entry;
    if (name->endsWith(kLoginSuffix)) {
        entry.part = SecretPart::Login;
        entry.cameraKey = name->chopped(kLoginSuffix.size());
    } else if (name->endsWith(kFtpSuffix)) {
        entry.part = SecretPart::FtpPassword;
        entry.cameraKey = name->chopped(kFtpSuffix.size());
    } else {
        line.fault = QStringLiteral("the entry name ends neither in \":login\" nor in "
                                    "\":ftp-password\"");
        return line;
    }
    if (entry.cameraKey.isEmpty()) {
        line.fault = QStringLiteral("the entry name has no camera key");
        return line;
    }
    const std::optional<QString> text = Utf8(bytes.sliced(equals + 1));
    if (!text) {
        line.fault = QStringLiteral("its text is not UTF-8");
        return line;
    }
    entry.text = *text;
    line.entry = std::move(entry);
    return line;
}

bool Names(const SecretsLine& line, const QString& foldedKey, SecretPart part) {
    return line.entry && line.entry->part == part &&
           line.entry->cameraKey.toCaseFolded() == foldedKey;
}

QString EntryName(const SecretsEntry& entry) {
    return entry.part == SecretPart::Login ? LoginEntryKey(entry.cameraKey)
                                           : FtpPasswordEntryKey(entry.cameraKey);
}

void AppendLine(QByteArray& out, const QByteArray& line) {
    out += line;
    out += '\n';
}

} // namespace

QString DefaultSecretsFilePath() {
    return core::ConfigFolder() + QStringLiteral("/secrets");
}

std::vector<SecretsLine> ParseSecretsFile(QByteArrayView bytes) {
    std::vector<SecretsLine> lines;
    qsizetype start = 0;
    while (start < bytes.size()) {
        qsizetype end = bytes.indexOf('\n', start);
        if (end < 0)
            end = bytes.size();
        QByteArrayView line = bytes.sliced(start, end - start);
        if (line.endsWith('\r')) // written on another system
            line.chop(1);
        lines.push_back(ParseLine(line));
        start = end + 1;
    }
    return lines;
}

std::optional<QString> FindSecretText(const std::vector<SecretsLine>& lines,
                                      const QString& cameraKey, SecretPart part) {
    const QString folded = cameraKey.toCaseFolded();
    std::optional<QString> text;
    for (const SecretsLine& line : lines) {
        if (Names(line, folded, part))
            text = line.entry->text;
    }
    return text;
}

QString WhyNotStorable(const SecretsEntry& entry) {
    if (entry.text.contains(u'\n') || entry.text.contains(u'\r'))
        return QStringLiteral("it holds a line break");
    return {};
}

QByteArray WithEntry(const std::vector<SecretsLine>& lines, const SecretsEntry& entry) {
    const QByteArray replacement = EncodeEntryName(EntryName(entry)) + '=' + entry.text.toUtf8();
    const QString folded = entry.cameraKey.toCaseFolded();
    QByteArray out;
    bool placed = false;
    for (const SecretsLine& line : lines) {
        if (!Names(line, folded, entry.part)) {
            AppendLine(out, line.bytes);
        } else if (!placed) {
            AppendLine(out, replacement);
            placed = true;
        }
    }
    if (!placed)
        AppendLine(out, replacement);
    return out;
}

QByteArray WithoutEntry(const std::vector<SecretsLine>& lines, const QString& cameraKey,
                        SecretPart part, bool* removed) {
    const QString folded = cameraKey.toCaseFolded();
    QByteArray out;
    bool any = false;
    for (const SecretsLine& line : lines) {
        if (Names(line, folded, part))
            any = true;
        else
            AppendLine(out, line.bytes);
    }
    if (removed)
        *removed = any;
    return out;
}

} // namespace qb::keyring
