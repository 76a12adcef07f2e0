#pragma once
#include <array>
#include <cstdint>
#include <variant>

#include <QByteArray>
#include <QString>

namespace qb::media {

// One persisted value: text (type tag 8), boolean (tag 11) or 32-bit integer (tag 3).
using StateValue = std::variant<QString, bool, std::int32_t>;

// The media control's persisted state: its extent and sixteen typed values.
// Only the network time-out is used; the others are kept as read.
struct ControlState {
    static constexpr std::size_t kValueCount = 16;
    static constexpr std::size_t kNetworkTimeoutIndex = 7;

    std::int32_t extentWidth = 23971; // hundredths of a millimetre
    std::int32_t extentHeight = 14182;
    std::array<StateValue, kValueCount> values = DefaultValues();

    // Connect and stall time-out of the stream, in milliseconds (15000 by default);
    // a value that is not positive falls back to the default.
    std::int32_t NetworkTimeoutMs() const;
    void SetNetworkTimeoutMs(std::int32_t ms);

    static std::array<StateValue, kValueCount> DefaultValues();
    bool operator==(const ControlState&) const = default;
};

// The state stream: a 4-byte 0, a 4-byte 768, the extent, then the values, each
// a 2-byte tag and its data, all little-endian.
QByteArray SerializeControlState(const ControlState& state);
// The 142 bytes of a control in its initial state.
QByteArray DefaultControlState();
// Any stream that is not exactly such a stream, value types in the same order,
// gives the defaults.
ControlState ParseControlState(const QByteArray& bytes);

} // namespace qb::media
