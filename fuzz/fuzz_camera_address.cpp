// The camera address rules on any typed text: the stream URL is stable, the
// key and the listed address show no password, the reason for a refusal
// holds no login, and an address that is asked is one the clients take.
#include <cstddef>
#include <cstdint>

#include <QString>

#include "capture/stream_url.h"
#include "fuzz/fuzz_support.h"
#include "platform/core/outside_text.h"
#include "platform/media/stream_address.h"

using namespace qb;
using qb::fuzz::Check;

// Runs one typed text through each address function and compares the results with each other and
// with what media::ParseStreamAddress reads from them.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString typed =
        QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QString url = capture::StreamUrlFor(typed);
    Check(capture::StreamUrlFor(url) == url, "the stream URL is not its own stream URL");
    Check(capture::HasScheme(url), "the stream URL has no scheme");
    Check(capture::SettingsKeyFor(typed) == core::MaskUrlPassword(url),
          "the key is not the masked stream URL");

    const QString key = capture::SettingsKeyFor(typed);
    if (const std::optional<QString> back = capture::AddressForSettingsKey(key))
        Check(capture::SettingsKeyFor(*back) == key, "the address of a key names another key");
    const media::StreamAddress address = media::ParseStreamAddress(url);
    const QString why = capture::WhyAddressRefused(typed);
    const auto masked = [](const QString& shown) {
        const QString password = media::ParseStreamAddress(shown).password;
        return password.isEmpty() || password == QLatin1String("***");
    };
    Check(masked(capture::SettingsKeyFor(typed)), "the key holds a password");
    const QString listed = capture::MaskedAddress(typed);
    // A bare address is listed without a scheme, so one is put in front for the parser to see a
    // URL.
    Check(masked(capture::HasScheme(typed) ? listed : QStringLiteral("http://") + listed),
          "the list holds a password");
    // The only typed part a reason quotes is the scheme, which cannot contain '@'.
    Check(!why.contains(u'@'), "the reason holds a login");
    if (why.isEmpty()) {
        // Lowered because the URL keeps the letter case as typed.
        const QString scheme = url.left(url.indexOf(QLatin1String("://"))).toLower();
        Check(scheme == QLatin1String("http") || scheme == QLatin1String("https") ||
                  scheme == QLatin1String("rtsp"),
              "an address of another scheme is asked");
        for (QChar c : url)
            Check(c.unicode() > 0x20 && c.unicode() != 0x7F,
                  "a blank or control character is sent");
        // The last colon is the one before the port, also in "[::1]:80", which gives "80".
        const QString port = address.hostPort.mid(address.hostPort.lastIndexOf(u':') + 1);
        bool number = false;
        const int value = port.toInt(&number);
        Check(number && value >= 1 && value <= 65535, "a port out of range is asked");
        Check(!address.hostPort.startsWith(u':'), "an address without a host is asked");
    }
    return 0;
}
