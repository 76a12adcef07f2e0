#pragma once

namespace qb::media {

// Routes the FFmpeg libraries' own messages, which would go to standard error
// and may name a camera's address with its login, to the logging category
// "quillbeam.media.libav" (debug, off unless QT_LOGGING_RULES turns it on),
// each one safe line with every "user:password@" masked. Process-wide and
// idempotent: the libraries keep one log callback for the whole program.
void RouteLibavLog();

} // namespace qb::media
