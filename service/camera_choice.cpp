/*
 * Works out which cameras there are and what each one's stored settings make it do. Addresses
 * given by the caller, or else the keys found by walking the store, become candidates; each is
 * then loaded from the store and given a sentence on why it does or does not run. A store that
 * cannot be read is all or nothing: storeFault is filled and the list of cameras comes back empty.
 * Findings that stop nothing go into notices instead.
 */
#include "service/camera_choice.h"

#include <utility>

#include <QSet>

#include "capture/stream_url.h"
#include "platform/core/number_text.h"
#include "platform/registry/store.h"
#include "settings/settings_store.h"

namespace qb::service {
namespace {

using registry::Key;
using registry::Status;
using registry::Store;

QString StoreFault(Store& store, Status status) {
    QString fault = QStringLiteral("the settings store %1 cannot be read: %2")
                        .arg(store.Path(), registry::StatusText(status));
    if (!store.LastErrorMessage().isEmpty())
        fault += QStringLiteral(" (%1)").arg(store.LastErrorMessage());
    return fault;
}

std::int64_t Seconds(const QString& text) {
    return text.isEmpty() ? 0 : core::ParseLeadingLong(text.toStdString());
}

// Needs stored, saves and uploads filled in first. The address is tested before stored because
// Load does not look in the store for a camera without one, so "nothing is stored" could be
// untrue. With both switches on, the two parts are joined by a semicolon.
QString WhatItDoes(const ChosenCamera& camera) {
    if (camera.address.isEmpty())
        return QStringLiteral("its key is not a stream address this program makes");
    if (!camera.stored)
        return QStringLiteral("nothing is stored for it: the defaults neither save nor upload");
    const settings::CameraSettings& s = camera.settings;
    QStringList parts;
    if (camera.saves)
        parts += QStringLiteral("\"Auto Save\" is on (every %1 s into %2)")
                     .arg(Seconds(s.saveSeconds))
                     .arg(s.saveFolder.isEmpty() ? QStringLiteral("no folder") : s.saveFolder);
    if (camera.uploads)
        parts += QStringLiteral("\"FTP Auto\" is on (every %1 s to %2)")
                     .arg(Seconds(s.ftpSeconds))
                     .arg(s.ftp.server.isEmpty() ? QStringLiteral("no server") : s.ftp.server);
    if (parts.isEmpty())
        return QStringLiteral("neither \"Auto Save\" nor \"FTP Auto\" is on");
    return parts.join(QStringLiteral("; "));
}

// Fills the camera from the store; false, with why, when the store fails.
bool Load(Store* store, ChosenCamera& camera, QString& fault) {
    // LoadSettings gets no other word of which camera to read, so this has to be set before it.
    camera.settings.cameraUrl = camera.key;
    if (store && !camera.address.isEmpty()) {
        Key key;
        const Status status =
            store->OpenKey(registry::HKEY_CURRENT_USER,
                           settings::kProductKeyPath.toString() + u'\\' + camera.key, key);
        camera.stored = status == Status::ERROR_SUCCESS;
        // A key the store cannot name (an empty part) is simply not stored.
        if (!camera.stored && status != Status::ERROR_FILE_NOT_FOUND &&
            status != Status::ERROR_INVALID_PARAMETER) {
            fault = StoreFault(*store, status);
            return false;
        }
    }
    if (camera.stored) {
        settings::LoadHooks hooks;
        // A failed read is known only by the text this hook leaves, so the caller must pass fault
        // in empty.
        hooks.showError = [&](const QString& text) {
            fault = QStringLiteral("the settings of %1 in %2 cannot be read: %3")
                        .arg(camera.key, store->Path(), text);
        };
        settings::LoadSettings(*store, camera.settings, hooks);
        if (!fault.isEmpty())
            return false;
    }
    camera.saves = camera.stored && camera.settings.autoSave != 0;
    camera.uploads = camera.stored && camera.settings.autoFtp != 0;
    camera.why = WhatItDoes(camera);
    return true;
}

} // namespace

int CameraChoice::Running() const {
    int running = 0;
    for (const ChosenCamera& camera : cameras)
        running += camera.Runs() ? 1 : 0;
    return running;
}

// Adds what it finds to keys; a missing product key is success with nothing added. After a
// failure, keys may hold part of the list.
bool StoredCameraKeys(Store& store, QStringList& keys, QString& fault) {
    Key product;
    Status status =
        store.OpenKey(registry::HKEY_CURRENT_USER, settings::kProductKeyPath.toString(), product);
    if (status == Status::ERROR_FILE_NOT_FOUND)
        return true;
    if (status != Status::ERROR_SUCCESS) {
        fault = StoreFault(store, status);
        return false;
    }
    // Depth first, in creation order, without the call stack: a store may be deep.
    struct Pending {
        Key key;
        QString name;
    };
    std::vector<Pending> pending;
    pending.push_back({std::move(product), QString()});
    while (!pending.empty()) {
        Pending current = std::move(pending.back());
        pending.pop_back();
        registry::Value value;
        // Only the first value is asked for, as one is enough to make the key count. The product
        // key has an empty name and is never listed; like a key without values, it is passed over
        // but its subkeys are still visited.
        status = store.EnumValue(current.key, 0, value);
        if (status == Status::ERROR_SUCCESS && !current.name.isEmpty())
            keys += current.name;
        else if (status != Status::ERROR_NO_MORE_ITEMS && status != Status::ERROR_SUCCESS)
            break;
        std::vector<Pending> children;
        QString child;
        for (std::uint32_t index = 0;
             (status = store.EnumKey(current.key, index, child)) == Status::ERROR_SUCCESS;
             ++index) {
            Key key;
            status = store.OpenKey(current.key, child, key);
            if (status != Status::ERROR_SUCCESS)
                break;
            children.push_back(
                {std::move(key), current.name.isEmpty() ? child : current.name + u'\\' + child});
        }
        // Running out of subkeys is the one good end of the loop above. A failed OpenKey or
        // EnumKey leaves its own status, which ends the whole walk and is reported.
        if (status != Status::ERROR_NO_MORE_ITEMS)
            break;
        // Pushed last to first so that the first child is popped next. If A holds A1 and B follows
        // A, the walk visits A, A\A1, B.
        for (auto it = children.rbegin(); it != children.rend(); ++it)
            pending.push_back(std::move(*it));
        // ERROR_NO_MORE_ITEMS would otherwise count as a failure once the last key is done.
        status = Status::ERROR_SUCCESS;
    }
    if (status != Status::ERROR_SUCCESS) {
        fault = StoreFault(store, status);
        return false;
    }
    return true;
}

CameraChoice ChooseCameras(Store* store, const QStringList& addresses) {
    CameraChoice choice;
    // Noted before the checks that may return early, so the caller learns of it in those cases
    // too.
    if (store && !store->MovedAsidePath().isEmpty())
        choice.notices += QStringLiteral("the damaged settings store was moved to %1; nothing "
                                         "of it is read")
                              .arg(store->MovedAsidePath());
    if (store && store->OpenStatus() != Status::ERROR_SUCCESS) {
        choice.storeFault = StoreFault(*store, store->OpenStatus());
        return choice;
    }
    std::vector<ChosenCamera> considered;
    if (addresses.isEmpty()) {
        QStringList keys;
        if (store && !StoredCameraKeys(*store, keys, choice.storeFault))
            return choice;
        for (const QString& key : keys) {
            ChosenCamera camera;
            camera.key = key;
            // A key that gives no address stays in the list with an empty one, so that the reason
            // it does not run can be told.
            camera.address = capture::AddressForSettingsKey(key).value_or(QString());
            considered.push_back(std::move(camera));
        }
    } else {
        QSet<QString> seen;
        for (const QString& address : addresses) {
            ChosenCamera camera;
            camera.address = address;
            camera.key = capture::SettingsKeyFor(address);
            // Two spellings of one camera would be two writers of one set of settings.
            const QString folded = camera.key.toCaseFolded();
            if (seen.contains(folded)) {
                choice.notices += QStringLiteral("%1 is given twice; it runs once").arg(camera.key);
                continue;
            }
            seen.insert(folded);
            // A key that differs from the stream URL is taken to mean that the address carries a
            // password. The notice names the key, not the address as given.
            if (camera.key != capture::StreamUrlFor(address))
                choice.notices +=
                    QStringLiteral("the address of %1 holds a password, which every user of this "
                                   "machine can read in its list of processes; keep the login "
                                   "in the secrets instead")
                        .arg(camera.key);
            considered.push_back(std::move(camera));
        }
    }
    for (ChosenCamera& camera : considered) {
        // One failed load drops the cameras already loaded, so no caller acts on half a choice.
        if (!Load(store, camera, choice.storeFault)) {
            choice.cameras.clear();
            return choice;
        }
        choice.cameras.push_back(std::move(camera));
    }
    return choice;
}

} // namespace qb::service
