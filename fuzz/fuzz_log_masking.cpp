// The masking of the FFmpeg libraries' log lines on any text: no address in
// the result holds a password, and masking again changes nothing.
#include <cstddef>
#include <cstdint>

#include <QString>

#include "fuzz/fuzz_support.h"
#include "platform/media/libav_log.h"
#include "platform/media/stream_address.h"

using namespace qb::media;
using qb::fuzz::Check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString text =
        QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QString masked = MaskPasswordsInText(text);
    Check(MaskPasswordsInText(masked) == masked, "masking twice changed the text");
    // Tokens as the masking reads them: runs of characters between blanks.
    QString token;
    const auto check = [&] {
        if (token.contains(QLatin1String("://"))) {
            const QString password = ParseStreamAddress(token).password;
            Check(password.isEmpty() || password == QLatin1String("***"), "a password is left");
        }
        token.clear();
    };
    for (QChar c : masked) {
        if (c.isSpace())
            check();
        else
            token += c;
    }
    check();
    return 0;
}
