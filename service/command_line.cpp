/*
 * Turns the program's arguments into either the options to run with or an exit status to end with.
 * The parser only records what was typed; the function then checks for errors, help and version in
 * that order and prints the matching text itself, so the caller decides when the process ends.
 */
#include "service/command_line.h"

#include <cstdio>

#include <QCommandLineParser>
#include <QCoreApplication>

#include "platform/daemon/exit_status.h"

namespace qb::service {

std::optional<ServiceOptions> ParseCommandLine(const QCoreApplication& app, int& exitStatus) {
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Runs cameras without a desktop: saves and uploads their still images as their stored "
        "settings say. With no ADDRESS, runs every stored camera whose \"Auto Save\" or \"FTP "
        "Auto\" is on. SIGTERM or SIGINT ends it, SIGHUP reads the settings again."));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    const QCommandLineOption list(
        QStringLiteral("list"), QStringLiteral("Print which cameras would run and why, then end."));
    parser.addOption(list);
    parser.addPositionalArgument(
        QStringLiteral("ADDRESS"),
        QStringLiteral("A camera to run, as typed into the main window (host[:port][/path])."),
        QStringLiteral("[ADDRESS...]"));
    // Unlike process(), parse() does not end the program, so an unknown option comes back here. It
    // is checked first: --help next to a misspelt option gives the usage status, not the help
    // text.
    if (!parser.parse(app.arguments())) {
        std::fprintf(stderr, "%s: %s\nTry --help.\n",
                     QCoreApplication::applicationName().toLocal8Bit().constData(),
                     parser.errorText().toLocal8Bit().constData());
        exitStatus = daemon::kExitUsage;
        return std::nullopt;
    }
    if (parser.isSet(help)) {
        std::fputs(parser.helpText().toLocal8Bit().constData(), stdout);
        exitStatus = daemon::kExitOk;
        return std::nullopt;
    }
    if (parser.isSet(version)) {
        std::printf("%s %s\n", QCoreApplication::applicationName().toLocal8Bit().constData(),
                    QCoreApplication::applicationVersion().toLocal8Bit().constData());
        exitStatus = daemon::kExitOk;
        return std::nullopt;
    }
    // exitStatus is left untouched on this path, and the list of addresses may be empty.
    return ServiceOptions{parser.isSet(list), parser.positionalArguments()};
}

} // namespace qb::service
