// The simulated camera's request parser and login check on any request head.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "tools/testcam/http_auth.h"
#include "tools/testcam/http_request.h"

using namespace qb::testcam;

// The answers of the parser and of both login checks are dropped, so a run fails only by crashing
// or hanging.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto request =
        ParseHttpRequest(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!request)
        return 0;
    // Fixed values keep a run repeatable from its input alone.
    const HttpAuth basic(AuthScheme::Basic, "user", "pass", "cam", "n0nce");
    const HttpAuth digest(AuthScheme::Digest, "user", "pass", "cam", "n0nce");
    (void)basic.Accepts(*request);
    (void)digest.Accepts(*request);
    return 0;
}
