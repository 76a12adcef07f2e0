#include "app/command_line.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <QCommandLineParser>
#include <QCoreApplication>

#include "platform/core/outside_text.h"

namespace qb::app {
namespace {

void DescribeCommandLine(QCommandLineParser& parser) {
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
}

bool AsksForHelpOrVersion(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        for (const char* option : {"-h", "-?", "--help", "--help-all", "-v", "--version"}) {
            if (std::strcmp(argv[i], option) == 0)
                return true;
        }
    }
    return false;
}

} // namespace

void AnswerHelpOrVersion(int argc, char** argv) {
    if (!AsksForHelpOrVersion(argc, argv))
        return;
    // A windowless application: the windows' one aborts where there is no display.
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QString::fromLatin1(kProgramName));
    QCoreApplication::setApplicationVersion(QString::fromLatin1(kProgramVersion));
    QCommandLineParser parser;
    DescribeCommandLine(parser);
    // Options of the windows' application (-platform, -display) are unknown
    // here: they do not keep the answer from being given.
    parser.parse(app.arguments());
    if (parser.isSet(QStringLiteral("version")))
        parser.showVersion();
    if (parser.isSet(QStringLiteral("help")) || parser.isSet(QStringLiteral("help-all")))
        parser.showHelp(0);
}

QStringList AddressesFromCommandLine(const QCoreApplication& app) {
    QCommandLineParser parser;
    DescribeCommandLine(parser);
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
