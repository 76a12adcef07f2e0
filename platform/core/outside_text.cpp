/*
 * Prepares text for display in two independent ways: one replaces control, line-breaking and
 * text-direction characters, the other hides passwords. For an address, the login is located first
 * and the text is then cut around it. A free message first loses a known secret, then whatever is
 * shaped like a login. The functions share no state but the constant mask, so callers may use them
 * in any order.
 */
#include "platform/core/outside_text.h"

#include <QRegularExpression>

namespace qb::core {
namespace {

const QString kMask = QStringLiteral("***");

bool BreaksLine(char16_t c) {
    return (c >= u'\t' && c <= u'\r') || c == u'\u0085' || c == u'\u2028' || c == u'\u2029';
}

bool IsWordCharacter(QChar c) {
    return c.isLetterOrNumber() || c.isMark() || c == u'_';
}

// The secret at `at` continues a word of the text on either side.
bool InsideWord(const QString& message, qsizetype at, const QString& secret) {
    // A side is joined only when the characters on both sides of the seam are word characters: the
    // secret cam stays in camera but is masked in cam:1.
    const qsizetype end = at + secret.size();
    const bool joinedBefore =
        at > 0 && IsWordCharacter(message[at - 1]) && IsWordCharacter(secret.front());
    const bool joinedAfter =
        end < message.size() && IsWordCharacter(message[end]) && IsWordCharacter(secret.back());
    return joinedBefore || joinedAfter;
}

// Every "user:password@" inside a message, such as a server text typed as a URL.
QString WithoutAddressPasswords(QString message) {
    // The password part may itself hold @ and a colon and runs to the last @ it can reach; the
    // name part stops at either.
    static const QRegularExpression login(QStringLiteral(R"(([^\s:/@"'<>]+:)([^\s/"'<>]+)@)"));
    return message.replace(login, QStringLiteral("\\1") + kMask + QLatin1Char('@'));
}

} // namespace

bool IsUnsafeCharacter(QChar c) {
    const char16_t u = c.unicode();
    return u < 0x20 || (u >= 0x7F && u <= 0x9F) || u == 0x2028 || u == 0x2029 ||
           (u >= 0x202A && u <= 0x202E) || (u >= 0x2066 && u <= 0x2069);
}

bool HasUnsafeCharacter(QStringView text) {
    for (QChar c : text) {
        if (IsUnsafeCharacter(c))
            return true;
    }
    return false;
}

QString SafeText(QString text) {
    if (!HasUnsafeCharacter(text))
        return text;
    for (QChar& c : text) {
        // One unit replaces one unit, so the length stays: CR LF becomes two blanks.
        if (IsUnsafeCharacter(c))
            c = BreaksLine(c.unicode()) ? u' ' : u'?';
    }
    return text;
}

AddressLogin FindAddressLogin(const QString& address) {
    AddressLogin login;
    const qsizetype scheme = address.indexOf(QLatin1String("://"));
    login.start = scheme < 0 ? 0 : scheme + 3;
    qsizetype queryStart = address.size();
    for (qsizetype i = login.start; i < address.size(); ++i) {
        if (address[i] == u'?' || address[i] == u'#') {
            queryStart = i;
            break;
        }
    }
    // Without the guard, a query mark at index 0 would pass -1, which makes lastIndexOf search
    // from the end.
    const qsizetype at = queryStart > login.start ? address.lastIndexOf(u'@', queryStart - 1) : -1;
    if (at >= login.start) {
        login.at = at;
        // First colon, last @: u:p@q@h gives colon 1 and at 5, so the password is p@q.
        const qsizetype colon = address.indexOf(u':', login.start);
        if (colon >= 0 && colon < at)
            login.colon = colon;
    }
    return login;
}

QString MaskUrlPassword(const QString& address) {
    const AddressLogin login = FindAddressLogin(address);
    // An empty password, with @ right after the colon, gets no mask.
    if (login.colon < 0 || login.at - login.colon <= 1)
        return address;
    return address.left(login.colon + 1) + kMask + address.mid(login.at);
}

QString WithoutSecret(QString message, const QString& secret) {
    if (!secret.isEmpty()) {
        for (qsizetype at = message.indexOf(secret); at >= 0; at = message.indexOf(secret, at)) {
            if (InsideWord(message, at, secret)) {
                ++at;
                continue;
            }
            message.replace(at, secret.size(), kMask);
            // Steps past the mask; a secret such as * would otherwise be found in it again without
            // end.
            at += kMask.size();
        }
    }
    return WithoutAddressPasswords(message);
}

} // namespace qb::core
