#pragma once
#include <QStringList>

class QCoreApplication;

namespace qb::app {

// What --version prints: the program's name and version.
inline constexpr char kProgramName[] = "Quillbeam";
inline constexpr char kProgramVersion[] = "1.0.0.1";

// Answers --help and --version on standard output and ends the program with
// status 0, before any window or display is needed; returns at once when
// neither was asked for.
void AnswerHelpOrVersion(int argc, char** argv);

// The camera addresses given on the command line, to be opened as "Open Cam URL"
// would. --help and --version print their text and end the program here.
QStringList AddressesFromCommandLine(const QCoreApplication& app);

} // namespace qb::app
