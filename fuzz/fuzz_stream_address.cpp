// ParseStreamAddress, MaskUrlPassword and SafeText on any typed text: the URL
// that is fetched carries no login, the address shown shows no password,
// masking twice changes nothing, and the safe text is one line of the same
// length.
#include <cstddef>
#include <cstdint>

#include <QString>

#include "fuzz/fuzz_support.h"
#include "platform/core/outside_text.h"
#include "platform/media/stream_address.h"

using namespace qb::media;
using qb::core::MaskUrlPassword;
using qb::fuzz::Check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString url =
        QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const StreamAddress a = ParseStreamAddress(url);
    Check(!ParseStreamAddress(a.fetchUrl).hasLogin, "the fetched URL still names a user");
    Check(a.displayUrl == MaskUrlPassword(url), "the shown URL is not the masked one");
    Check(MaskUrlPassword(a.displayUrl) == a.displayUrl, "masking twice changed the text");
    const StreamAddress shown = ParseStreamAddress(a.displayUrl);
    Check(shown.password.isEmpty() || shown.password == QLatin1String("***"),
          "the shown URL holds a password");
    Check(shown.fetchUrl == a.fetchUrl && shown.hostPort == a.hostPort && shown.user == a.user,
          "the shown URL names another camera");
    Check(a.hasLogin || (a.user.isEmpty() && a.password.isEmpty()), "a login without a user part");
    Check(a.hostPort.contains(u':'), "a host without its port");
    const QString safe = qb::core::SafeText(url);
    Check(safe.size() == url.size() && !qb::core::HasUnsafeCharacter(safe),
          "the safe text is not one line of the same length");
    return 0;
}
