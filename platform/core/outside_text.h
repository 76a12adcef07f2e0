#pragma once
#include <QString>
#include <QStringView>

namespace qb::core {

// Text that came from outside the program (a server's reply, a camera's
// headers, an address typed or given on the command line) before it goes into
// a log line, a box or standard error.

// A character that would break a line or hide or reorder what follows: the C0
// and C1 controls and DEL, the line and paragraph separators, and the
// bidirectional embeddings, overrides and isolates.
bool IsUnsafeCharacter(QChar c);
bool HasUnsafeCharacter(QStringView text);

// The text with each unsafe character replaced: a line break or tab by a
// blank, so the text reads on as one line, anything else by '?'.
QString SafeText(QString text);

// Where the login of an address ("scheme://user:password@host/..." or
// "user:password@host") lies, as indexes into it; -1 where there is none.
// People type passwords raw, so the login runs to the last '@' before any
// query or fragment.
struct AddressLogin {
    qsizetype start = 0;  // after "scheme://", or 0
    qsizetype colon = -1; // between user and password
    qsizetype at = -1;    // ends the login
};
AddressLogin FindAddressLogin(const QString& address);

// The address with its password replaced by "***" (a settings key is named so).
QString MaskUrlPassword(const QString& address);

// The message with the secret masked wherever it stands as a value of its own
// (the whole message, a word, a quoted text) and the password of every
// "user:password@" in it. Inside a longer word the secret is left, so a short
// one cannot star every letter it shares with the text.
QString WithoutSecret(QString message, const QString& secret);

} // namespace qb::core
