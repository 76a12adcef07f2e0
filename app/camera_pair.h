#pragma once
#include <memory>

#include <QString>

class QWidget;

namespace qb::app {

// A short-lived handle on one camera's live view and action panel while the main
// window opens them; the windows own themselves and outlive it.
class CameraPair {
public:
    virtual ~CameraPair() = default;
    // Opens the camera of the address (its settings, its stream), then its windows.
    virtual void Open(const QString& address) = 0;
    virtual void Show() = 0;
};

// Constructs a camera's two windows, hidden, linked both ways.
class CameraPairFactory {
public:
    virtual ~CameraPairFactory() = default;
    virtual std::unique_ptr<CameraPair> Construct(QWidget* parent) = 0;
    // When a camera of the address is open (its settings key, letter case aside),
    // brings its windows to the front, a hidden live view shown again, and
    // answers true: a second pair would share the key, and the one closed last
    // would overwrite the other's settings.
    virtual bool ShowOpenCamera(const QString& /*address*/) { return false; }
    // Before the program ends: every open camera stores what its panel shows.
    virtual void StoreOpenCameras() {}
};

} // namespace qb::app
