#pragma once
#include <optional>

#include <QStringList>

class QCoreApplication;

namespace qb::service {

// quillbeam-capture [--list] [ADDRESS...]
struct ServiceOptions {
    bool list = false;     // print what would run and why, then end
    QStringList addresses; // none: every stored camera that saves or uploads
};

// The options, or the exit status when the program ends here: --help and
// --version print their text (status 0), a wrong option says so (EX_USAGE).
// Needs no display: any QCoreApplication will do.
std::optional<ServiceOptions> ParseCommandLine(const QCoreApplication& app, int& exitStatus);

} // namespace qb::service
