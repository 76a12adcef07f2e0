// --help and --version answer anywhere, a machine without a display included.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>

namespace qb::app {
namespace {

using ::testing::HasSubstr;

struct Answer {
    int status = -1;
    QString out;
    QString err;
};

Answer RunWithoutDisplay(const QStringList& arguments) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Qt's own choice of platform, with nothing to show it on.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QString::fromLatin1(name));
    QProcess program;
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(QB_QUILLBEAM_PROGRAM), arguments);
    if (!program.waitForFinished(30000))
        return {};
    return {program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -1,
            QString::fromLocal8Bit(program.readAllStandardOutput()),
            QString::fromLocal8Bit(program.readAllStandardError())};
}

TEST(CommandLine, HelpAndVersionPrintAndEndWithoutADisplay) {
    const struct {
        QStringList arguments;
        const char* says;
    } cases[] = {
        {{"--help"}, "[ADDRESS...]"},
        {{"-h"}, "Usage:"},
        {{"--version"}, "Quillbeam 1.0.0.1"},
        {{"-v"}, "Quillbeam 1.0.0.1"},
        {{"door.example", "--help"}, "ADDRESS"},
        {{"-platform", "offscreen", "--version"}, "Quillbeam 1.0.0.1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.join(u' ').toStdString());
        const Answer answer = RunWithoutDisplay(c.arguments);
        EXPECT_EQ(answer.status, 0) << answer.err.toStdString();
        EXPECT_THAT(answer.out.toStdString(), HasSubstr(c.says));
    }
}

} // namespace
} // namespace qb::app
