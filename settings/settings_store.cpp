/*
 * Maps a camera's settings record to named registry values and back, driven by two tables that
 * pair a value name with a storage kind and an accessor into the record. Loading enumerates what
 * is stored under the camera's key and gives each value to Apply, which looks its name up in the
 * tables. Saving goes the other way: StoredValues walks the tables, ValueOf encodes each field,
 * and the results are written inside one transaction. Both first reach the product key and then
 * the key named after the camera's URL, creating what is missing.
 */
#include "settings/settings_store.h"

#include <array>
#include <cstring>
#include <variant>

#include "platform/registry/write_trouble.h"

namespace qb::settings {
namespace {

using registry::Key;
using registry::Status;
using registry::Store;
using registry::Value;
using text::COLORREF;
using text::LOGFONTA;

// How a field is stored and how a stored value is taken back.
enum class Kind {
    Text,  // REG_SZ: UTF-8 and one NUL; loads up to the first NUL
    Flag,  // REG_DWORD: non-zero loads as 1
    Byte,  // REG_DWORD, zero-extended; loads the lowest 8 bits
    Int,   // REG_DWORD: the whole 32 bits
    Color, // REG_DWORD: the whole 32 bits
    Font,  // REG_BINARY: the 60 bytes of the LOGFONTA; loads from any other type
};

// A field of the record, however deep it lies (the overlay and the FTP target
// are records of their own).
template <class T> using Ref = T& (*)(CameraSettings&);

// Applies one member pointer per step and recurses on the remaining ones, so At<kOverlay,
// &O::textX> ends as settings.overlay.textX. The constexpr test discards the recursive call at the
// last step, where Follow<> would have no Member left to match.
template <auto Member, auto... Rest> constexpr auto& Follow(auto& object) {
    if constexpr (sizeof...(Rest) == 0)
        return object.*Member;
    else
        return Follow<Rest...>(object.*Member);
}
// Each path makes its own plain function, so its address fits a function pointer. The deduced
// return type decides which alternative of Member the table row holds.
template <auto... Path> constexpr auto& At(CameraSettings& settings) {
    return Follow<Path...>(settings);
}

using Member =
    std::variant<Ref<QString>, Ref<std::int32_t>, Ref<std::uint8_t>, Ref<COLORREF>, Ref<LOGFONTA>>;

// Kind and member have to agree, and the compiler does not check it: Text needs a QString, Flag
// and Int a std::int32_t, Byte a std::uint8_t, Color a COLORREF and Font a LOGFONTA. A mismatched
// row compiles and throws from std::get when the field is first saved or loaded.
struct Field {
    const char* name;
    Kind kind;
    Member member;
};

using S = CameraSettings;
using O = OverlaySettings;
// First step of a two-step path; the second step must be a member of the record this one points
// to.
constexpr auto kOverlay = &S::overlay;
constexpr auto kFtp = &S::ftp;
constexpr auto kRetention = &S::retention;
using R = RetentionSettings;

// In the order the values are written.
const std::array<Field, 33> kFields = {{
    {"URL", Kind::Text, &At<&S::cameraUrl>},
    {"AUS", Kind::Flag, &At<&S::autoSave>},
    {"AVI", Kind::Flag, &At<&S::viewAfterSave>},
    {"OFS", Kind::Text, &At<&S::saveSeconds>},
    {"FIL", Kind::Text, &At<&S::saveFolder>},
    {"FIN", Kind::Text, &At<&S::fileName>},
    {"ATI", Kind::Flag, &At<&S::appendTime>},
    {"AFT", Kind::Flag, &At<&S::autoFtp>},
    {"FTP", Kind::Text, &At<kFtp, &ftp::Target::server>},
    {"FTO", Kind::Text, &At<&S::ftpSeconds>},
    {"FTU", Kind::Text, &At<kFtp, &ftp::Target::user>},
    {"FTD", Kind::Text, &At<kFtp, &ftp::Target::folder>},
    {"UWM", Kind::Flag, &At<kOverlay, &O::useWatermark>},
    {"UTT", Kind::Flag, &At<kOverlay, &O::useTransparent>},
    {"WTP", Kind::Text, &At<kOverlay, &O::watermarkPath>},
    {"LOR", Kind::Byte, &At<kOverlay, &O::lowRed>},
    {"LOG", Kind::Byte, &At<kOverlay, &O::lowGreen>},
    {"LOB", Kind::Byte, &At<kOverlay, &O::lowBlue>},
    {"HIR", Kind::Byte, &At<kOverlay, &O::highRed>},
    {"HIG", Kind::Byte, &At<kOverlay, &O::highGreen>},
    {"HIB", Kind::Byte, &At<kOverlay, &O::highBlue>},
    {"TXX", Kind::Int, &At<kOverlay, &O::textX>},
    {"TXY", Kind::Int, &At<kOverlay, &O::textY>},
    {"WXX", Kind::Int, &At<kOverlay, &O::watermarkX>},
    {"WYY", Kind::Int, &At<kOverlay, &O::watermarkY>},
    {"WID", Kind::Int, &At<kOverlay, &O::watermarkWidth>},
    {"WHI", Kind::Int, &At<kOverlay, &O::watermarkHeight>},
    {"UVT", Kind::Flag, &At<kOverlay, &O::verticalText>},
    {"WTW", Kind::Int, &At<kOverlay, &O::boxWidth>},
    {"WTH", Kind::Int, &At<kOverlay, &O::boxHeight>},
    {"UTX", Kind::Text, &At<kOverlay, &O::captionText>},
    {"LFN", Kind::Font, &At<kOverlay, &O::captionFont>},
    {"FCO", Kind::Color, &At<kOverlay, &O::captionColor>},
}};

// Retention and time-lapse. A camera that never set them keeps exactly the
// values it had: each is written only when it differs from its default or is
// already stored, so that setting it back to the default is kept too.
const std::array<Field, 5> kRetentionFields = {{
    {"KeepDays", Kind::Int, &At<kRetention, &R::keepDays>},
    {"KeepMegabytes", Kind::Int, &At<kRetention, &R::keepMegabytes>},
    {"KeepRemoteDays", Kind::Int, &At<kRetention, &R::keepRemoteDays>},
    {"TimeLapse", Kind::Flag, &At<kRetention, &R::timeLapse>},
    {"TimeLapseFps", Kind::Int, &At<kRetention, &R::timeLapseFps>},
}};

// Returns a reference into the record passed in, so the same call reads a field when saving and
// assigns to it when loading.
template <class T> T& Get(const Field& field, CameraSettings& settings) {
    return std::get<Ref<T>>(field.member)(settings);
}

// Whether a retention setting (a number or flag) holds its initial value.
bool IsDefault(const Field& field, CameraSettings& settings, CameraSettings defaults) {
    // Compares as 32-bit integers, which fits the retention rows, all Int or Flag; a row of
    // another kind would throw here. The defaults arrive by value because the accessors take a
    // non-const record.
    return Get<std::int32_t>(field, settings) == Get<std::int32_t>(field, defaults);
}

// Lowest byte first, whatever the host's byte order: 0x00000102 becomes 02 01 00 00.
QByteArray DwordBytes(std::uint32_t value) {
    QByteArray bytes(4, '\0');
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<char>(value >> (8 * i));
    return bytes;
}

// Reverses DwordBytes. The caller must have checked that at least four bytes are there; further
// bytes are ignored.
std::uint32_t DwordFrom(const QByteArray& data) {
    std::uint32_t value = 0;
    // The step through std::uint8_t stops sign extension: where char is signed, a byte of 0xFF
    // would otherwise widen to 0xFFFFFFFF and overwrite the higher bytes.
    for (int i = 0; i < 4; ++i)
        value |= static_cast<std::uint32_t>(static_cast<std::uint8_t>(data[i])) << (8 * i);
    return value;
}

// The value of one field as a save writes it.
Value ValueOf(const Field& field, CameraSettings& settings) {
    Value value{QString::fromLatin1(field.name), registry::REG_NONE, {}};
    switch (field.kind) {
    case Kind::Text:
        value.type = registry::REG_SZ;
        value.data = Get<QString>(field, settings).toUtf8();
        // The NUL counts as part of the data, so an empty text is stored as one byte, not as no
        // data.
        value.data.append('\0');
        break;
    case Kind::Flag:
    case Kind::Int:
        value.type = registry::REG_DWORD;
        // Negative numbers keep their bit pattern: -5 is stored as 0xFFFFFFFB and Apply casts it
        // back to -5. A flag is written as it stands in the record; it is reduced to 0 or 1 on
        // loading, not here.
        value.data = DwordBytes(static_cast<std::uint32_t>(Get<std::int32_t>(field, settings)));
        break;
    case Kind::Byte:
        value.type = registry::REG_DWORD;
        value.data = DwordBytes(Get<std::uint8_t>(field, settings));
        break;
    case Kind::Color:
        value.type = registry::REG_DWORD;
        value.data = DwordBytes(Get<COLORREF>(field, settings));
        break;
    case Kind::Font: {
        const auto bytes = text::LogFontToBytes(Get<LOGFONTA>(field, settings));
        value.type = registry::REG_BINARY;
        // This constructor copies the bytes, so the value outlives the local buffer.
        value.data = QByteArray(reinterpret_cast<const char*>(bytes.data()),
                                static_cast<qsizetype>(bytes.size()));
        break;
    }
    }
    return value;
}

// Takes one stored value into the record if its name and type fit a field.
void Apply(const Value& value, CameraSettings& settings, const LoadHooks& hooks) {
    const Field* field = nullptr;
    // The two arrays differ in size and therefore in type, so the loop runs over plain pointers
    // and finds the matching count for each.
    for (const auto* table : {kFields.data(), kRetentionFields.data()}) {
        const std::size_t count =
            table == kFields.data() ? kFields.size() : kRetentionFields.size();
        for (std::size_t i = 0; i < count && !field; ++i) {
            // The comparison is case-sensitive: a value named "ofs" finds no row and is skipped.
            // SaveSettings depends on this when it asks for names to be spelled as given.
            if (value.name == QLatin1String(table[i].name))
                field = &table[i];
        }
    }
    if (!field)
        return;

    switch (field->kind) {
    case Kind::Text: {
        if (value.type != registry::REG_SZ)
            return;
        // Data without a NUL gives -1 here and is then taken whole.
        const qsizetype end = value.data.indexOf('\0');
        Get<QString>(*field, settings) =
            QString::fromUtf8(end < 0 ? value.data : value.data.left(end));
        return;
    }
    case Kind::Font:
        // Shorter data would leave part of the font undefined.
        if (value.type == registry::REG_SZ || value.type == registry::REG_DWORD ||
            value.data.size() < text::kLogFontSize)
            return;
        Get<LOGFONTA>(*field, settings) =
            text::LogFontFromBytes(reinterpret_cast<const std::uint8_t*>(value.data.constData()));
        return;
    default:
        break;
    }

    // The four remaining kinds share one stored form. The size check is what allows DwordFrom to
    // index bytes 0 to 3.
    if (value.type != registry::REG_DWORD || value.data.size() < 4)
        return;
    const std::uint32_t number = DwordFrom(value.data);
    switch (field->kind) {
    case Kind::Flag: {
        const bool on = number != 0;
        Get<std::int32_t>(*field, settings) = on ? 1 : 0;
        // The field is set before its hook runs, so a hook that looks at the record finds the new
        // value. A stored 0 clears the field but calls no hook, leaving the switch as the caller
        // had it.
        if (on && qstrcmp(field->name, "AVI") == 0 && hooks.turnOnViewSwitch)
            hooks.turnOnViewSwitch();
        if (on && qstrcmp(field->name, "AUS") == 0 && hooks.turnOnSaveSwitch)
            hooks.turnOnSaveSwitch();
        break;
    }
    case Kind::Int:
        Get<std::int32_t>(*field, settings) = static_cast<std::int32_t>(number);
        break;
    case Kind::Byte:
        // Higher bits are dropped, not clamped: a stored 300 (0x12C) loads as 44 (0x2C).
        Get<std::uint8_t>(*field, settings) = static_cast<std::uint8_t>(number & 0xFF);
        break;
    case Kind::Color:
        Get<COLORREF>(*field, settings) = number;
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

// The product key is needed just long enough to reach the camera's key; if it fails, the second
// step is not tried.
bool OpenCameraByUrl(Store& store, const QString& url, Key& camera) {
    Key product;
    return OpenProductKey(store, product) && OpenCameraKey(store, product, url, camera);
}

} // namespace

// Fields with no stored value keep what the caller put in the record. Opening goes through
// CreateKey, so loading a camera that was never saved also makes its key; a caller who needs to
// know whether it existed asks CameraKeyExists beforehand. A stored "URL" may replace
// settings.cameraUrl on the way, but the key is already open by then, so the rest still comes from
// the same one.
void LoadSettings(Store& store, CameraSettings& settings, const LoadHooks& hooks) {
    Key camera;
    if (!OpenCameraByUrl(store, settings.cameraUrl, camera))
        return;
    for (std::uint32_t index = 0;; ++index) {
        Value value;
        const Status status = store.EnumValue(camera, index, value);
        // This status is the normal end of the enumeration and is not reported.
        if (status == Status::ERROR_NO_MORE_ITEMS)
            break;
        if (status != Status::ERROR_SUCCESS) {
            if (hooks.showError)
                hooks.showError(registry::StatusText(status));
            // Values applied before the failed read stay in the record, so it may be partly
            // loaded.
            break;
        }
        Apply(value, settings, hooks);
    }
}

QList<Value> StoredValues(const CameraSettings& settings) {
    CameraSettings record = settings; // the field table reaches fields for writing too
    // A freshly constructed record is the one source of the retention defaults, so changing an
    // initializer there also changes what is left out here.
    const CameraSettings defaults;
    QList<Value> values;
    values.reserve(qsizetype(kFields.size() + kRetentionFields.size()));
    for (const Field& field : kFields)
        values.append(ValueOf(field, record));
    // With KeepDays alone changed, the list holds 34 values: the 33 fixed ones and that one.
    for (const Field& field : kRetentionFields) {
        if (!IsDefault(field, record, defaults))
            values.append(ValueOf(field, record));
    }
    return values;
}

std::optional<SaveFailure> SaveSettings(Store& store, const CameraSettings& settings) {
    // Picks the most specific reason available: first what the store's path says about writing,
    // then an address that cannot serve as a key name, then the store's own message, and last the
    // general text of the status.
    const auto failure = [&store](Status status) {
        QString why = registry::WhyNotWritable(store.Path());
        if (why.isEmpty() && status == Status::ERROR_INVALID_PARAMETER)
            why = QStringLiteral("the camera's address cannot name a settings key");
        if (why.isEmpty())
            why = store.LastErrorMessage().isEmpty() ? registry::StatusText(status)
                                                     : store.LastErrorMessage();
        return SaveFailure{store.Path(), why, status};
    };
    // One transaction: a save cut short leaves the previous set whole.
    registry::WriteTransaction transaction = store.BeginWrite();
    // Nothing has been written at this point, so a transaction that did not begin can simply be
    // reported.
    if (transaction.BeginStatus() != Status::ERROR_SUCCESS)
        return failure(transaction.BeginStatus());
    Key product;
    Key camera;
    // Calls CreateKey directly, since OpenProductKey reduces the result to a bool and the failure
    // report needs the status.
    Status status =
        store.CreateKey(registry::HKEY_CURRENT_USER, kProductKeyPath.toString(), product);
    if (status == Status::ERROR_SUCCESS)
        status = store.CreateKey(product, settings.cameraUrl, camera);
    // Loading matches names exactly: a value stored as "ofs" is respelled "OFS",
    // or what is saved now would be passed over at the next load.
    const QList<Value> values = StoredValues(settings);
    // The first failing write ends the loop with its status kept, which then skips the retention
    // pass and the commit.
    for (auto value = values.begin(); status == Status::ERROR_SUCCESS && value != values.end();
         ++value)
        status = store.SetValue(camera, value->name, value->type, value->data,
                                registry::NameSpelling::AsGiven);
    // A retention setting put back to its default replaces the one stored.
    CameraSettings record = settings;
    const CameraSettings defaults;
    for (auto field = kRetentionFields.begin();
         status == Status::ERROR_SUCCESS && field != kRetentionFields.end(); ++field) {
        Value stored;
        // StoredValues leaves defaults out, so without this pass a KeepDays stored earlier would
        // survive being reset and come back at the next load. The result of the query is compared
        // but not put into status: a value that was never stored is no failure of the save.
        if (IsDefault(*field, record, defaults) &&
            store.QueryValue(camera, QString::fromLatin1(field->name), stored) ==
                Status::ERROR_SUCCESS) {
            const Value value = ValueOf(*field, record);
            status = store.SetValue(camera, value.name, value.type, value.data,
                                    registry::NameSpelling::AsGiven);
        }
    }
    // Commits only when each step before it succeeded; otherwise the function returns with the
    // transaction uncommitted.
    if (status == Status::ERROR_SUCCESS)
        status = transaction.Commit();
    if (status != Status::ERROR_SUCCESS)
        return failure(status);
    return std::nullopt;
}

// Uses OpenKey, not CreateKey, so that asking about a camera does not create its key.
bool CameraKeyExists(Store& store, const QString& name) {
    Key product;
    Key camera;
    return store.OpenKey(registry::HKEY_CURRENT_USER, kProductKeyPath.toString(), product) ==
               Status::ERROR_SUCCESS &&
           store.OpenKey(product, name, camera) == Status::ERROR_SUCCESS;
}

bool DeleteCameraKey(Store& store, const QString& name) {
    Key product;
    if (store.OpenKey(registry::HKEY_CURRENT_USER, kProductKeyPath.toString(), product) !=
        Status::ERROR_SUCCESS)
        return true;
    const Status status = store.DeleteKey(product, name);
    // A key that was already absent counts as deleted, so a second call for the same name also
    // returns true.
    return status == Status::ERROR_SUCCESS || status == Status::ERROR_FILE_NOT_FOUND;
}

} // namespace qb::settings
