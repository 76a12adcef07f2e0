/*
 * Describes the program's options and its optional address arguments to Qt's parser and returns
 * the addresses in the order given, unchecked.
 */
#include "app/command_line.h"

#include <QCommandLineParser>
#include <QCoreApplication>

namespace qb::app {

QStringList AddressesFromCommandLine(const QCoreApplication& app) {
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Watches network cameras: plays their motion-JPEG streams, saves and "
                       "uploads still images."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addPositionalArgument(
        QStringLiteral("ADDRESS"),
        QStringLiteral("A camera to open at start, as typed into the main window "
                       "(host[:port][/path])."),
        QStringLiteral("[ADDRESS...]"));
    // Also ends the program, with an error message, on an unknown option, so the return is reached
    // only with a line the parser accepts.
    parser.process(app);
    return parser.positionalArguments();
}

} // namespace qb::app
