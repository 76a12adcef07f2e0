#pragma once
#include <QString>

namespace qb::media {

// Masks the password of every "scheme://user:password@" in a line of text:
// the user part of each address runs to the last '@' before the next blank.
QString MaskPasswordsInText(const QString& text);

// Routes the FFmpeg libraries' own messages, which would go to standard error
// and may name a camera's address with its login, to the logging category
// "quillbeam.media.libav" (debug, off unless QT_LOGGING_RULES turns it on),
// with every password masked. Process-wide and idempotent: the libraries keep
// one log callback for the whole program.
void RouteLibavLog();

} // namespace qb::media
