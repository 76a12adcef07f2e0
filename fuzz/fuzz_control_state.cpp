// ParseControlState on any bytes: whatever it reads survives writing and
// reading again, and the stream time-out it gives is usable.
#include <cstddef>
#include <cstdint>

#include <QByteArray>

#include "fuzz/fuzz_support.h"
#include "platform/media/control_state.h"

using namespace qb::media;
using qb::fuzz::Check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const ControlState state = ParseControlState(bytes);
    Check(state.NetworkTimeoutMs() > 0, "a time-out that is not positive");
    const QByteArray written = SerializeControlState(state);
    Check(ParseControlState(written) == state, "the state changed on its way back");
    Check(SerializeControlState(ParseControlState(written)) == written,
          "a written state does not read back to the same bytes");
    return 0;
}
