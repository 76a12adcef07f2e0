#pragma once
#include <vector>

#include <QString>
#include <QStringList>

#include "settings/camera_settings.h"

namespace qb::registry {
class Store;
}

namespace qb::service {

// One camera the service considered, with what its stored settings make it do.
struct ChosenCamera {
    QString address; // as capture::Camera::Open takes it; empty when none can be made
    QString key;     // its settings key (capture::SettingsKeyFor of the address)
    bool stored = false;
    settings::CameraSettings settings; // as stored; the defaults when nothing is
    bool saves = false;                // "Auto Save" is on
    bool uploads = false;              // "FTP Auto" is on
    QString why;                       // what it does or why it does nothing, for people

    // It has something to do: it is started.
    bool Runs() const { return !address.isEmpty() && (saves || uploads); }
};

struct CameraChoice {
    std::vector<ChosenCamera> cameras; // every camera considered, in the store's order
    QString storeFault;                // the store cannot be read: why (nothing else counts)
    // Lines worth a warning that change nothing (a damaged store moved aside).
    QStringList notices;

    int Running() const;
};

// With addresses, the cameras at those addresses (each once); with none, every
// camera whose settings are stored. Each carries its stored settings; a
// camera runs when its "Auto Save" or "FTP Auto" is on. `store` may be null
// when there is no store yet: nothing is stored then. Nothing is written.
CameraChoice ChooseCameras(registry::Store* store, const QStringList& addresses);

// Every key below the product key that holds values, as a camera's key (a
// nested key's parts joined with '\'), in creation order. False, with why,
// when the store cannot be read.
bool StoredCameraKeys(registry::Store& store, QStringList& keys, QString& fault);

} // namespace qb::service
