#include "platform/media/control_state.h"

#include <optional>

#include <QtEndian>

namespace qb::media {

namespace {

constexpr std::uint32_t kStreamVersion = 768;
constexpr std::uint16_t kTagText = 8;
constexpr std::uint16_t kTagBool = 11;
constexpr std::uint16_t kTagInt = 3;
constexpr std::int32_t kDefaultTimeoutMs = 15000;

// Whatever is neither text nor flag is tagged as a number, so a further type in StateValue needs
// its own case here and in both the writer and the reader.
std::uint16_t TagOf(const StateValue& value) {
    if (std::holds_alternative<QString>(value))
        return kTagText;
    if (std::holds_alternative<bool>(value))
        return kTagBool;
    return kTagInt;
}

void Put16(QByteArray& out, std::uint16_t v) {
    char b[2];
    qToLittleEndian(v, b);
    out.append(b, 2);
}

void Put32(QByteArray& out, std::uint32_t v) {
    char b[4];
    qToLittleEndian(v, b);
    out.append(b, 4);
}

// Reads little-endian fields and remembers whether any read went past the end.
class Reader {
public:
    explicit Reader(const QByteArray& bytes) : bytes_(bytes) {}
    std::optional<std::uint16_t> U16() {
        if (Remaining() < 2)
            return std::nullopt;
        const auto v = qFromLittleEndian<std::uint16_t>(bytes_.constData() + pos_);
        pos_ += 2;
        return v;
    }
    std::optional<std::uint32_t> U32() {
        if (Remaining() < 4)
            return std::nullopt;
        const auto v = qFromLittleEndian<std::uint32_t>(bytes_.constData() + pos_);
        pos_ += 4;
        return v;
    }
    std::optional<QString> Text(std::uint32_t byteCount) {
        // The count includes a two-byte terminator and must be whole UTF-16 units.
        if (byteCount < 2 || byteCount % 2 != 0 || byteCount > Remaining())
            return std::nullopt;
        const char* p = bytes_.constData() + pos_;
        if (p[byteCount - 2] != 0 || p[byteCount - 1] != 0)
            return std::nullopt;
        const qsizetype units = static_cast<qsizetype>(byteCount / 2 - 1);
        QString s(units, Qt::Uninitialized);
        for (qsizetype i = 0; i < units; ++i)
            s[i] = QChar(qFromLittleEndian<std::uint16_t>(p + 2 * i));
        pos_ += byteCount;
        return s;
    }
    bool AtEnd() const { return pos_ == bytes_.size(); }

private:
    std::uint32_t Remaining() const { return static_cast<std::uint32_t>(bytes_.size() - pos_); }
    const QByteArray& bytes_;
    qsizetype pos_ = 0;
};

std::optional<ControlState> TryParse(const QByteArray& bytes) {
    Reader in(bytes);
    ControlState state;
    const auto zero = in.U32();
    const auto version = in.U32();
    const auto width = in.U32();
    const auto height = in.U32();
    if (!zero || *zero != 0 || !version || *version != kStreamVersion || !width || !height)
        return std::nullopt;
    state.extentWidth = static_cast<std::int32_t>(*width);
    state.extentHeight = static_cast<std::int32_t>(*height);
    for (StateValue& value : state.values) {
        const auto tag = in.U16();
        if (!tag || *tag != TagOf(value))
            return std::nullopt;
        if (*tag == kTagText) {
            const auto count = in.U32();
            if (!count)
                return std::nullopt;
            auto text = in.Text(*count);
            if (!text)
                return std::nullopt;
            value = *text;
        } else if (*tag == kTagBool) {
            const auto flag = in.U16();
            if (!flag)
                return std::nullopt;
            value = *flag != 0;
        } else {
            const auto number = in.U32();
            if (!number)
                return std::nullopt;
            value = static_cast<std::int32_t>(*number);
        }
    }
    if (!in.AtEnd())
        return std::nullopt;
    return state;
}

} // namespace

// The type written here selects the tag. In stored streams, swapping two slots of one type would
// silently exchange their values, while changing a slot's type would get them refused.
std::array<StateValue, ControlState::kValueCount> ControlState::DefaultValues() {
    return {QString(),
            true,
            QStringLiteral("none"),
            false,
            std::int32_t{30},
            QString(),
            QString(),
            kDefaultTimeoutMs,
            QStringLiteral("auto-sense"),
            true,
            QString(),
            false,
            false,
            false,
            QString(),
            std::int32_t{0}};
}

std::int32_t ControlState::NetworkTimeoutMs() const {
    const auto* ms = std::get_if<std::int32_t>(&values[kNetworkTimeoutIndex]);
    return ms != nullptr && *ms > 0 ? *ms : kDefaultTimeoutMs;
}

void ControlState::SetNetworkTimeoutMs(std::int32_t ms) {
    values[kNetworkTimeoutIndex] = ms;
}

QByteArray SerializeControlState(const ControlState& state) {
    QByteArray out;
    Put32(out, 0);
    Put32(out, kStreamVersion);
    Put32(out, static_cast<std::uint32_t>(state.extentWidth));
    Put32(out, static_cast<std::uint32_t>(state.extentHeight));
    for (const StateValue& value : state.values) {
        Put16(out, TagOf(value));
        if (const auto* text = std::get_if<QString>(&value)) {
            // Counts bytes including the two-byte terminator, as the reader expects: "auto" gives
            // (4 + 1) * 2 = 10.
            Put32(out, static_cast<std::uint32_t>((text->size() + 1) * 2));
            for (QChar c : *text)
                Put16(out, c.unicode());
            Put16(out, 0);
        } else if (const auto* flag = std::get_if<bool>(&value)) {
            Put16(out, *flag ? 0xFFFF : 0);
        } else {
            Put32(out, static_cast<std::uint32_t>(std::get<std::int32_t>(value)));
        }
    }
    return out;
}

QByteArray DefaultControlState() {
    return SerializeControlState(ControlState{});
}

// Gives no sign of a refusal: a damaged stream and a stored default state look the same to the
// caller.
ControlState ParseControlState(const QByteArray& bytes) {
    return TryParse(bytes).value_or(ControlState{});
}

} // namespace qb::media
