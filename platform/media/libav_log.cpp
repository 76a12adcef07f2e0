#include "platform/media/libav_log.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>

#include <QLoggingCategory>

extern "C" {
#include <libavutil/log.h>
}

#include "platform/media/stream_address.h"

namespace qb::media {

namespace {

// Off by default: these are the libraries' words, for whoever debugs a camera.
Q_LOGGING_CATEGORY(lcLibav, "quillbeam.media.libav", QtInfoMsg)

void OnLibavMessage(void* context, int level, const char* format, va_list arguments) {
    if (level > AV_LOG_WARNING || !lcLibav().isDebugEnabled())
        return;
    char line[1024];
    int prefix = 1;
    av_log_format_line2(context, level, format, arguments, line, sizeof line, &prefix);
    qCDebug(lcLibav).noquote() << MaskPasswordsInText(QString::fromUtf8(line).trimmed());
}

} // namespace

QString MaskPasswordsInText(const QString& text) {
    QString out;
    qsizetype done = 0;
    qsizetype scheme = text.indexOf(QLatin1String("://"));
    while (scheme >= 0) {
        qsizetype tokenEnd = scheme + 3;
        while (tokenEnd < text.size() && !text[tokenEnd].isSpace())
            ++tokenEnd;
        // The address is this token; MaskUrlPassword knows its parts.
        qsizetype tokenStart = scheme;
        while (tokenStart > done && !text[tokenStart - 1].isSpace())
            --tokenStart;
        out += text.mid(done, tokenStart - done);
        out += MaskUrlPassword(text.mid(tokenStart, tokenEnd - tokenStart));
        done = tokenEnd;
        scheme = text.indexOf(QLatin1String("://"), tokenEnd);
    }
    out += text.mid(done);
    return out;
}

void RouteLibavLog() {
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_callback(&OnLibavMessage); });
}

} // namespace qb::media
