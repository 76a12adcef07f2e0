#include "app/command_line.h"

#include <cstdio>
#include <cstdlib>

#include <QCommandLineParser>
#include <QCoreApplication>

#include "platform/core/outside_text.h"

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
    // The parser's complaint quotes what it was given: it goes out as one safe line.
    if (!parser.parse(app.arguments())) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(QCoreApplication::applicationName()),
                     qPrintable(core::SafeText(parser.errorText())));
        std::exit(EXIT_FAILURE);
    }
    // --help and --version.
    parser.process(app);
    return parser.positionalArguments();
}

} // namespace qb::app
