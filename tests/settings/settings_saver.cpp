// Saves camera settings in a loop, for the tests that run several programs
// against one database.
//   settings_saver DB same URL COUNT      saves URL COUNT times, numbered 0, 1, ...
//   settings_saver DB distinct URL COUNT  saves URL/0, URL/1, ... once each
// Prints each number once its save has returned.
#include <cstdio>
#include <cstdlib>

#include <QString>

#include "platform/registry/store.h"
#include "settings/settings_store.h"
#include "tests/settings/numbered_settings.h"

int main(int argc, char** argv) {
    if (argc != 5)
        return 1;
    const QString mode = QString::fromLocal8Bit(argv[2]);
    const QString url = QString::fromLocal8Bit(argv[3]);
    const int count = std::atoi(argv[4]);
    // Two savers take turns: each waits for the other's whole save.
    qb::registry::Store store(QString::fromLocal8Bit(argv[1]), qb::registry::kPatientLockWait);
    if (store.OpenStatus() != qb::registry::Status::ERROR_SUCCESS) {
        std::fprintf(stderr, "cannot open: %s\n", qPrintable(store.LastErrorMessage()));
        return 2;
    }
    for (int n = 0; n < count; ++n) {
        const QString cameraUrl = mode == "distinct" ? url + "/" + QString::number(n) : url;
        qb::settings::SaveSettings(store, qb::settings::fixtures::NumberedSettings(cameraUrl, n));
        std::printf("%d\n", n);
        std::fflush(stdout);
    }
    return 0;
}
