#pragma once
#include <QStringList>

class QCoreApplication;

namespace qb::app {

// The camera addresses given on the command line, to be opened as "Open Cam URL"
// would. --help and --version print their text and end the program here.
QStringList AddressesFromCommandLine(const QCoreApplication& app);

} // namespace qb::app
