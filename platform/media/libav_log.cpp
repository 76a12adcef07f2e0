#include "platform/media/libav_log.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>

#include <QLoggingCategory>

extern "C" {
#include <libavutil/log.h>
}

#include "platform/core/outside_text.h"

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
    qCDebug(lcLibav).noquote() << core::SafeText(
        core::WithoutSecret(QString::fromUtf8(line).trimmed(), {}));
}

} // namespace

void RouteLibavLog() {
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_callback(&OnLibavMessage); });
}

} // namespace qb::media
