#pragma once
#include <functional>
#include <optional>

#include <QString>
#include <QStringView>

#include "platform/registry/store.h"
#include "settings/camera_settings.h"

namespace qb::settings {

// Below HKEY_CURRENT_USER; each camera's key below it is named after its stream URL.
inline constexpr QStringView kProductKeyPath = u"Software\\_TARNWICK\\Quillbeam";

// What loading may do outside the record. Empty functions are skipped.
struct LoadHooks {
    std::function<void()> turnOnViewSwitch;             // a stored "View After Saving" that is on
    std::function<void()> turnOnSaveSwitch;             // a stored "Save Auto" that is on
    std::function<void(const QString& text)> showError; // the store could not be read
};

// Opens, creating what is missing, the product key.
bool OpenProductKey(registry::Store& store, registry::Key& product);
// Opens or creates the camera's key below the product key. A name with a
// backslash makes nested keys; an empty part or one over 255 characters fails.
bool OpenCameraKey(registry::Store& store, const registry::Key& product, const QString& name,
                   registry::Key& camera);

// Applies the values stored under the key named by settings.cameraUrl, in the
// order they are stored. Unknown names and values of the wrong type are
// skipped. A failed read is told through hooks.showError and ends the load;
// a key that cannot be opened applies nothing, silently.
void LoadSettings(registry::Store& store, CameraSettings& settings, const LoadHooks& hooks);

// Whether settings are stored under the camera key of this name.
bool CameraKeyExists(registry::Store& store, const QString& name);
// Removes the camera key of this name with everything below it; true when it is gone.
bool DeleteCameraKey(registry::Store& store, const QString& name);

// Why a save of the settings did not reach the disk.
struct SaveFailure {
    QString file;                                              // the settings file
    QString why;                                               // in plain words
    registry::Status status = registry::Status::ERROR_SUCCESS; // the store's answer
};

// The values a save writes, in the order it writes them, each under its exact
// name: the 33, then the retention settings that differ from their initial values.
QList<registry::Value> StoredValues(const CameraSettings& settings);

// Writes the 33 stored fields under the key named by settings.cameraUrl, all in
// one transaction, each under its exact name: a value stored under another
// spelling ("ofs") is replaced, keeping its place. The retention values
// (KeepDays, KeepMegabytes, KeepRemoteDays, TimeLapse, TimeLapseFps) follow,
// each only when it is not its default or is stored already, so a camera that
// never set them keeps its 33 values alone. The password and the box flag are
// never written. A failed save writes nothing and says why.
std::optional<SaveFailure> SaveSettings(registry::Store& store, const CameraSettings& settings);

} // namespace qb::settings
