// What the program itself writes to standard error about what its command
// line gave it: one line for each thing it says, whatever the text held.
#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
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
    QProcess& process() { return process_; }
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
    ASSERT_TRUE(program.process().waitForFinished(30000));
    EXPECT_EQ(program.process().exitCode(), 1);
    const QString said = program.Said();
    EXPECT_TRUE(said.contains("Quillbeam: Unknown option 'bo FORGED FORGED'.\n"))
        << said.toStdString();
    EXPECT_TRUE(ForgedLines(said).isEmpty()) << said.toStdString();
}

TEST(CommandLine, AnAddressWithLineBreaksIsLoggedOnOneLine) {
    Program program({QStringLiteral("127.0.0.1:9/a\nFORGED\u2028FORGED\u202e")});
    // The stream cannot start: its address holds a line break.
    ASSERT_TRUE(
        qb::test::WaitUntil([&] { return program.Said().contains("Reconnecting in"); }, 30000))
        << program.Said().toStdString();
    const QString said = program.Said();
    EXPECT_TRUE(said.contains("quillbeam.media: 127.0.0.1:9/a FORGED FORGED?: "))
        << said.toStdString();
    EXPECT_TRUE(ForgedLines(said).isEmpty()) << said.toStdString();
    EXPECT_FALSE(said.contains(QChar(0x202e)));
}

} // namespace
