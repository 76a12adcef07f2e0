// What the program itself writes about its command line: one line on standard
// error for each thing it says, whatever the text held; --help and --version
// answered anywhere, a machine without a display included.
#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/support/wait_until.h"

namespace {

// The program in folders of its own, with no keyring and no display.
class Program {
public:
    explicit Program(const QStringList& arguments) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_STATE_HOME", "XDG_RUNTIME_DIR"})
            environment.insert(QString::fromLatin1(name), home_.path());
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        environment.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + home_.filePath("no-bus"));
        process_.setProcessEnvironment(environment);
        process_.setWorkingDirectory(home_.path());
        process_.start(QStringLiteral(QB_PROGRAM), arguments);
    }
    ~Program() {
        process_.kill();
        process_.waitForFinished();
    }
    QProcess& Process() { return process_; }
    // What it wrote to standard error so far.
    QString Said() {
        said_ += QString::fromUtf8(process_.readAllStandardError());
        return said_;
    }

private:
    QTemporaryDir home_;
    QProcess process_;
    QString said_;
};

// Lines that begin with what a text given to the program put after its line break.
QStringList ForgedLines(const QString& said) {
    return said.split(QRegularExpression(QStringLiteral("[\\n\\r\\x{2028}\\x{2029}\\x{85}]")))
        .filter(QRegularExpression(QStringLiteral("^FORGED")));
}

TEST(CommandLine, AnUnknownOptionIsOneLineOnStandardError) {
    Program program({QStringLiteral("--bo\nFORGED\u2028FORGED")});
    ASSERT_TRUE(program.Process().waitForFinished(30000));
    EXPECT_EQ(program.Process().exitCode(), 1);
    const QString said = program.Said();
    EXPECT_TRUE(said.contains("Quillbeam: Unknown option 'bo FORGED FORGED'.\n"))
        << said.toStdString();
    EXPECT_TRUE(ForgedLines(said).isEmpty()) << said.toStdString();
}

TEST(CommandLine, AnAddressWithLineBreaksIsLoggedOnOneLine) {
    Program program({QStringLiteral("127.0.0.1:9/a\nFORGED\u2028FORGED\u202e")});
    // The stream never starts: its address holds a line break, and says so.
    ASSERT_TRUE(qb::test::WaitUntil([&] { return program.Said().contains("not played"); }, 30000))
        << program.Said().toStdString();
    const QString said = program.Said();
    EXPECT_TRUE(
        said.contains("quillbeam.capture: camera 127.0.0.1:9/a FORGED FORGED?: not played: "))
        << said.toStdString();
    EXPECT_TRUE(ForgedLines(said).isEmpty()) << said.toStdString();
    EXPECT_FALSE(said.contains(QChar(0x202e)));
}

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
    program.start(QStringLiteral(QB_PROGRAM), arguments);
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
        EXPECT_THAT(answer.out.toStdString(), ::testing::HasSubstr(c.says));
    }
}

} // namespace
