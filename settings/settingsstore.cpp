/*
 * Moves a camera's record to and from typed registry values, driven by one table, kFields, that
 * ties a stored name to a kind and a member of the record. Saving walks the table and Write
 * encodes a field by its kind; loading walks the stored values by index and Apply looks the name
 * up in the same table, so a row added there is both saved and loaded. Both directions first open
 * the product key and then the camera's key, using cameraUrl as it stands at the call. Saving does
 * its work between BeginWrite and Commit, while loading takes no transaction.
 */
#include "settings/settingsstore.h"

#include <array>
#include <cstring>
#include <variant>

namespace qb::settings {
namespace {

using text::COLORREF;
using text::LOGFONTA;
using registry::Key;
using registry::Status;
using registry::Store;
using registry::Value;

// How a field is stored and how a stored value is taken back.
enum class Kind {
    Text,  // REG_SZ: UTF-8 and one NUL; loads up to the first NUL
    Flag,  // REG_DWORD: non-zero loads as 1
    Byte,  // REG_DWORD, zero-extended; loads the lowest 8 bits
    Int,   // REG_DWORD: the whole 32 bits
    Color, // REG_DWORD: the whole 32 bits
    Font,  // REG_BINARY: the 60 bytes of the LOGFONTA; loads from any other type
};

using Member =
    std::variant<QString camsettings::*, std::int32_t camsettings::*, std::uint8_t camsettings::*,
                 COLORREF camsettings::*, LOGFONTA camsettings::*>;

// The kind and the member's type must agree, because Write and Apply pick the member pointer with
// std::get, which throws on the wrong alternative. Text needs a QString, Flag and Int a
// std::int32_t, Byte a std::uint8_t, Color a COLORREF and Font a LOGFONTA.
struct Field {
    const char* name;
    Kind kind;
    Member member;
};

// In the order the values are written.
constexpr std::array<Field, 33> kFields = {{
    {"URL", Kind::Text, &camsettings::cameraUrl},
    {"AUS", Kind::Flag, &camsettings::autoSave},
    {"AVI", Kind::Flag, &camsettings::viewAfterSave},
    {"OFS", Kind::Text, &camsettings::saveSeconds},
    {"FIL", Kind::Text, &camsettings::saveFolder},
    {"FIN", Kind::Text, &camsettings::fileName},
    {"ATI", Kind::Flag, &camsettings::appendTime},
    {"AFT", Kind::Flag, &camsettings::autoFtp},
    {"FTP", Kind::Text, &camsettings::ftpServer},
    {"FTO", Kind::Text, &camsettings::ftpSeconds},
    {"FTU", Kind::Text, &camsettings::ftpUser},
    {"FTD", Kind::Text, &camsettings::ftpFolder},
    {"UWM", Kind::Flag, &camsettings::useWatermark},
    {"UTT", Kind::Flag, &camsettings::useTransparent},
    {"WTP", Kind::Text, &camsettings::watermarkPath},
    {"LOR", Kind::Byte, &camsettings::lowRed},
    {"LOG", Kind::Byte, &camsettings::lowGreen},
    {"LOB", Kind::Byte, &camsettings::lowBlue},
    {"HIR", Kind::Byte, &camsettings::highRed},
    {"HIG", Kind::Byte, &camsettings::highGreen},
    {"HIB", Kind::Byte, &camsettings::highBlue},
    {"TXX", Kind::Int, &camsettings::textX},
    {"TXY", Kind::Int, &camsettings::textY},
    {"WXX", Kind::Int, &camsettings::watermarkX},
    {"WYY", Kind::Int, &camsettings::watermarkY},
    {"WID", Kind::Int, &camsettings::watermarkWidth},
    {"WHI", Kind::Int, &camsettings::watermarkHeight},
    {"UVT", Kind::Flag, &camsettings::verticalText},
    {"WTW", Kind::Int, &camsettings::boxWidth},
    {"WTH", Kind::Int, &camsettings::boxHeight},
    {"UTX", Kind::Text, &camsettings::captionText},
    {"LFN", Kind::Font, &camsettings::captionFont},
    {"FCO", Kind::Color, &camsettings::captionColor},
}};

// Puts the lowest byte first whatever the machine's own byte order: 1000 is 0x3E8 and becomes the
// bytes E8 03 00 00. DwordFrom reverses this.
QByteArray DwordBytes(std::uint32_t value) {
    QByteArray bytes(4, '\0');
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<char>(value >> (8 * i));
    return bytes;
}

// Reads four bytes without looking at the length, so the caller has to check it first, as Apply
// does.
std::uint32_t DwordFrom(const QByteArray& data) {
    std::uint32_t value = 0;
    // The inner cast to std::uint8_t is needed where char is signed: a byte FF would otherwise
    // widen to 0xFFFFFFFF and set all the bits above it.
    for (int i = 0; i < 4; ++i)
        value |= static_cast<std::uint32_t>(static_cast<std::uint8_t>(data[i])) << (8 * i);
    return value;
}

void Write(Store& store, const Key& key, const Field& field, const camsettings& settings) {
    const QString name = QString::fromLatin1(field.name);
    switch (field.kind) {
    case Kind::Text: {
        // The closing NUL is part of the stored data, so an empty text is stored as one byte and
        // not as empty data.
        QByteArray text = (settings.*std::get<QString camsettings::*>(field.member)).toUtf8();
        text.append('\0');
        store.SetValue(key, name, registry::REG_SZ, text);
        break;
    }
    case Kind::Flag:
    case Kind::Int:
        // Negative numbers keep their bits through the cast: -5 is stored as 0xFFFFFFFB, and Apply
        // casts it back to -5. A flag is stored as the number it holds; it is reduced to 0 or 1
        // only on loading.
        store.SetValue(key, name, registry::REG_DWORD,
                       DwordBytes(static_cast<std::uint32_t>(
                           settings.*std::get<std::int32_t camsettings::*>(field.member))));
        break;
    case Kind::Byte:
        store.SetValue(key, name, registry::REG_DWORD,
                       DwordBytes(settings.*std::get<std::uint8_t camsettings::*>(field.member)));
        break;
    case Kind::Color:
        store.SetValue(key, name, registry::REG_DWORD,
                       DwordBytes(settings.*std::get<COLORREF camsettings::*>(field.member)));
        break;
    case Kind::Font: {
        // The view passed to SetValue does not own its data, so these bytes have to stay in a
        // named variable until the call returns.
        const auto bytes =
            text::LogFontToBytes(settings.*std::get<LOGFONTA camsettings::*>(field.member));
        store.SetValue(key, name, registry::REG_BINARY,
                       QByteArrayView(reinterpret_cast<const char*>(bytes.data()),
                                      static_cast<qsizetype>(bytes.size())));
        break;
    }
    }
}

// Takes one stored value into the record if its name and type fit a field.
void Apply(const Value& value, camsettings& settings, const LoadHooks& hooks) {
    // The comparison respects case, so a value named "ofs" finds no field here and is skipped.
    const Field* field = nullptr;
    for (const Field& candidate : kFields) {
        if (value.name == QLatin1String(candidate.name)) {
            field = &candidate;
            break;
        }
    }
    if (!field)
        return;

    switch (field->kind) {
    case Kind::Text: {
        if (value.type != registry::REG_SZ)
            return;
        // Without a NUL, indexOf gives -1 and the whole data is taken as text.
        const qsizetype end = value.data.indexOf('\0');
        settings.*std::get<QString camsettings::*>(field->member) =
            QString::fromUtf8(end < 0 ? value.data : value.data.left(end));
        return;
    }
    case Kind::Font:
        // Shorter data would leave part of the font undefined.
        if (value.type == registry::REG_SZ || value.type == registry::REG_DWORD ||
            value.data.size() < text::kLogFontSize)
            return;
        settings.*std::get<LOGFONTA camsettings::*>(field->member) = text::LogFontFromBytes(
            reinterpret_cast<const std::uint8_t*>(value.data.constData()));
        return;
    default:
        break;
    }

    // The kinds that get here are all numbers, so one check serves them, and it must come before
    // DwordFrom reads four bytes. Longer data passes, and its first four bytes count.
    if (value.type != registry::REG_DWORD || value.data.size() < 4)
        return;
    const std::uint32_t number = DwordFrom(value.data);
    switch (field->kind) {
    case Kind::Flag: {
        const bool on = number != 0;
        settings.*std::get<std::int32_t camsettings::*>(field->member) = on ? 1 : 0;
        // Two variants are equal only if they hold the same alternative and the same member
        // pointer, which singles out this one flag. The hook runs after the member is set and only
        // for a stored non-zero, so loading can turn the switch on but never off.
        if (on && field->member == Member(&camsettings::viewAfterSave) && hooks.turnOnViewSwitch)
            hooks.turnOnViewSwitch();
        if (on && field->member == Member(&camsettings::autoSave) && hooks.turnOnSaveSwitch)
            hooks.turnOnSaveSwitch();
        break;
    }
    case Kind::Int:
        settings.*std::get<std::int32_t camsettings::*>(field->member) =
            static_cast<std::int32_t>(number);
        break;
    // A number above 255 wraps instead of being refused: 300 is 0x12C and loads as 0x2C, which is
    // 44.
    case Kind::Byte:
        settings.*std::get<std::uint8_t camsettings::*>(field->member) =
            static_cast<std::uint8_t>(number & 0xFF);
        break;
    case Kind::Color:
        settings.*std::get<COLORREF camsettings::*>(field->member) = number;
        break;
    default:
        break;
    }
}

} // namespace

bool OpenProductKey(Store& store, Key& product) {
    return store.CreateKey(registry::HKEY_CURRENT_USER, kProductKeyPath.toString(), product) ==
           Status::ERROR_SUCCESS;
}

bool OpenCameraKey(Store& store, const Key& product, const QString& name, Key& camera) {
    return store.CreateKey(product, name, camera) == Status::ERROR_SUCCESS;
}

namespace {

// The && keeps OpenCameraKey from being handed a product key that did not open.
bool OpenCameraByUrl(Store& store, const QString& url, Key& camera) {
    Key product;
    return OpenProductKey(store, product) && OpenCameraKey(store, product, url, camera);
}

} // namespace

void LoadSettings(Store& store, camsettings& settings, const LoadHooks& hooks) {
    Key camera;
    if (!OpenCameraByUrl(store, settings.cameraUrl, camera))
        return;
    // The key stays the one opened above even when a stored URL value replaces settings.cameraUrl
    // during the loop. Fields with no stored value keep what the record held before the call.
    for (std::uint32_t index = 0;; ++index) {
        Value value;
        const Status status = store.EnumValue(camera, index, value);
        if (status == Status::ERROR_NO_MORE_ITEMS)
            break;
        // Values applied before the failure stay in the record; nothing is rolled back.
        if (status != Status::ERROR_SUCCESS) {
            if (hooks.showError)
                hooks.showError(registry::StatusText(status));
            break;
        }
        Apply(value, settings, hooks);
    }
}

void SaveSettings(Store& store, const camsettings& settings) {
    // One transaction: a save cut short leaves the previous set whole.
    registry::WriteTransaction transaction = store.BeginWrite();
    if (transaction.BeginStatus() != Status::ERROR_SUCCESS)
        return;
    Key camera;
    // The keys are opened after the transaction has begun, so a camera saved for the first time
    // gets its key and its values in the same commit.
    if (!OpenCameraByUrl(store, settings.cameraUrl, camera))
        return;
    for (const Field& field : kFields)
        Write(store, camera, field, settings);
    transaction.Commit();
}

} // namespace qb::settings
