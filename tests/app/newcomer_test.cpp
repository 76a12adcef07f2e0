// What a newcomer meets first: the demo without a display, the desktop entry,
// the manual pages and where the package puts them.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace qb::app {
namespace {

using ::testing::HasSubstr;

// The build must define QB_SOURCE_DIR as a string literal, since QStringLiteral works on literals
// alone. The paths below are appended with their own leading slash.
const QString kSource = QStringLiteral(QB_SOURCE_DIR);

struct ToolRun {
    // Stays -1 when the program did not start, ran out of time or crashed, so a test that expects
    // 0 or 2 fails on all three.
    int status = -1;
    QString out;
    QString err;
};

ToolRun RunTool(const QString& program, const QStringList& arguments,
                const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment()) {
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    // After two minutes, or when the program cannot be started, the caller gets an empty ToolRun.
    // What had been printed until then is dropped, and QProcess kills a child still running when
    // it is destroyed.
    if (!process.waitForFinished(120000))
        return {};
    // An exit code means something only after a normal exit, so a crash is mapped to -1.
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromLocal8Bit(process.readAllStandardOutput()),
            QString::fromLocal8Bit(process.readAllStandardError())};
}

// Without a display and without Xvfb the demo says how to run it, before it
// builds anything, where it once aborted in the windows' start.
TEST(Demo, WithoutADisplaySaysHowToRunIt) {
    QTemporaryDir tools;
    // This link is the one program the script can find by name. Anything else it calls from PATH
    // would fail, and bash itself is started by its full path.
    ASSERT_TRUE(QFile::link(QStringLiteral("/usr/bin/dirname"), tools.filePath("dirname")));
    // Starts empty rather than as a copy of the caller's environment, so no DISPLAY or
    // WAYLAND_DISPLAY of the desktop running the test reaches the script.
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("PATH"), tools.path()); // no xvfb-run on it
    environment.insert(QStringLiteral("HOME"), tools.path());
    const ToolRun run =
        RunTool(QStringLiteral("/bin/bash"), {kSource + "/scripts/demo"}, environment);
    EXPECT_EQ(run.status, 2) << run.err.toStdString();
    EXPECT_THAT(run.out.toStdString(), HasSubstr("there is no display here"));
    EXPECT_THAT(run.out.toStdString(), HasSubstr("Run it in a desktop session"));
    EXPECT_THAT(run.out.toStdString(), HasSubstr("install Xvfb"));
}

TEST(DesktopEntry, PassesDesktopFileValidate) {
    const QString validate =
        QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
    ASSERT_FALSE(validate.isEmpty()) << "desktop-file-utils is missing (scripts/setup installs it)";
    const ToolRun run = RunTool(validate, {kSource + "/app/quillbeam.desktop"});
    EXPECT_EQ(run.status, 0);
    // Its errors, warnings and hints alike.
    EXPECT_EQ(run.out + run.err, QString());
}

TEST(ManPages, RenderWithoutAWarning) {
    for (const char* page : {"quillbeam.1", "quillbeam-reg.1"}) {
        SCOPED_TRACE(page);
        const QString path = kSource + "/docs/man/" + QString::fromLatin1(page);
        // With -z groff formats the page but prints nothing, and -ww turns on all its warnings, so
        // whatever arrives on the error stream is a complaint about the page.
        const ToolRun groff = RunTool(QStringLiteral("groff"),
                                      {QStringLiteral("-man"), QStringLiteral("-ww"),
                                       QStringLiteral("-z"), QStringLiteral("-Tutf8"), path});
        EXPECT_EQ(groff.status, 0);
        EXPECT_EQ(groff.err, QString());
        // A copy of the real environment this time, because man needs its usual PATH and locale.
        // MANWIDTH fixes the line length whatever terminal runs the test.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("MANWIDTH"), QStringLiteral("80"));
        const ToolRun man =
            RunTool(QStringLiteral("man"), {QStringLiteral("-l"), path}, environment);
        EXPECT_EQ(man.status, 0) << man.err.toStdString();
        EXPECT_EQ(man.err, QString());
        for (const char* section : {"NAME", "SYNOPSIS", "DESCRIPTION", "EXIT STATUS", "SEE ALSO"})
            EXPECT_THAT(man.out.toStdString(), HasSubstr(section));
    }
}

// The package holds what the install rules name.
TEST(Install, PutsTheManualPagesBesideTheProgramsAndTheDesktopEntry) {
    // Installing below a temporary prefix leaves the system alone. The step copies what is already
    // built, so the programs must exist in QB_BINARY_DIR before this test runs.
    QTemporaryDir prefix;
    const ToolRun install = RunTool(QStringLiteral("cmake"),
                                    {QStringLiteral("--install"), QStringLiteral(QB_BINARY_DIR),
                                     QStringLiteral("--prefix"), prefix.path()});
    ASSERT_EQ(install.status, 0) << install.err.toStdString();
    for (const char* file :
         {"bin/quillbeam", "bin/quillbeam-reg", "share/applications/quillbeam.desktop",
          "share/man/man1/quillbeam.1.gz", "share/man/man1/quillbeam-reg.1.gz"})
        EXPECT_TRUE(QFile::exists(prefix.filePath(QString::fromLatin1(file)))) << file;
    // The installed page is unpacked and compared with its source, so an empty or stale archive
    // fails too, not just a missing one.
    const ToolRun unpacked =
        RunTool(QStringLiteral("gzip"),
                {QStringLiteral("-dc"), prefix.filePath("share/man/man1/quillbeam.1.gz")});
    QFile source(kSource + "/docs/man/quillbeam.1");
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    EXPECT_EQ(unpacked.out.toUtf8(), source.readAll());
}

} // namespace
} // namespace qb::app
