// quillbeam-capture as systemd runs it: no display, a store made by the test,
// a notification socket standing in for the service manager, real signals.
#include "capture/stream_url.h"
#include "platform/keyring/credential_name.h"
#include "platform/registry/store.h"
#include "service/camera_choice.h"
#include "service/log_lines.h"
#include "settings/settings_store.h"
#include "tests/support/notify_socket.h"
#include "tests/support/wait_until.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <csignal>
#include <gtest/gtest.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace qb::service {
namespace {

// Settings keys in their full form. Users type shorter addresses: "door:8080" leads to the first
// and "yard" to the second.
const QString kDoor = QStringLiteral("http://door:8080/axis-cgi/mjpg/video.cgi");
const QString kYard = QStringLiteral("http://yard/axis-cgi/mjpg/video.cgi");
// The status expected when the service will not start: no store, a store that cannot be read, no
// camera to run, or another copy running.
constexpr int kExitConfig = 78;

// Both intervals and the folder are filled in whichever switch is on, so the two switches alone
// decide whether the camera runs. The --list test expects these values word for word, as in "every
// 5 s into /srv/door".
settings::CameraSettings Camera(const QString& key, bool autoSave, bool autoFtp) {
    settings::CameraSettings camera;
    camera.cameraUrl = key;
    camera.autoSave = autoSave ? 1 : 0;
    camera.autoFtp = autoFtp ? 1 : 0;
    camera.saveSeconds = QStringLiteral("5");
    camera.saveFolder = QStringLiteral("/srv/door");
    camera.ftpSeconds = QStringLiteral("60");
    camera.ftp.server = QStringLiteral("ftp.example.org");
    return camera;
}

// A home of its own: the store, the state folder and the notification socket.
class ServiceTest : public ::testing::Test {
protected:
    // Has to agree with XDG_CONFIG_HOME in Start, under which the service looks for
    // quillbeam/registry.sqlite.
    QString StorePath() const { return home_.path() + "/config/quillbeam/registry.sqlite"; }

    // Adds or overwrites the cameras given and leaves others in the store, so a second call can
    // switch on one camera beside those already there. The store is closed on return, before a
    // service reads it.
    void Store(const std::vector<settings::CameraSettings>& cameras) {
        ASSERT_TRUE(QDir().mkpath(home_.path() + "/config/quillbeam"));
        registry::Store store(StorePath());
        for (const settings::CameraSettings& camera : cameras)
            ASSERT_FALSE(settings::SaveSettings(store, camera));
    }

    // Started as systemd starts it: no display, a platform that would need one.
    std::unique_ptr<QProcess> Start(const QStringList& args = {}) {
        auto service = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove("DISPLAY");
        env.remove("WAYLAND_DISPLAY");
        // Obeying this without a display would make Qt abort at start, so the service has to
        // settle on a platform of its own.
        env.insert("QT_QPA_PLATFORM", "xcb");
        env.insert("XDG_CONFIG_HOME", home_.path() + "/config");
        env.insert("XDG_STATE_HOME", home_.path() + "/state");
        env.insert("XDG_RUNTIME_DIR", home_.path());
        // Readiness, status and stopping messages go to this socket, where the tests wait for them
        // as systemd would.
        env.insert("NOTIFY_SOCKET", notify_.Path());
        service->setProcessEnvironment(env);
        service->start(QB_CAPTURE_PROGRAM, args);
        EXPECT_TRUE(service->waitForStarted(10000));
        return service;
    }

    // A status of -1 means a crash or no end in time; it cannot be mistaken for an exit code,
    // which is 0 to 255.
    struct Ended {
        int status = -1;
        QString out;
        QString err;
    };
    // For runs that are expected to end by themselves. After 30 seconds it gives back the blank
    // result, and destroying the QProcess kills the program.
    Ended RunToEnd(const QStringList& args = {}) {
        const std::unique_ptr<QProcess> service = Start(args);
        Ended ended;
        if (!service->waitForFinished(30000))
            return ended;
        // exitCode means something only after a normal exit, so a crash is kept apart as -1.
        ended.status = service->exitStatus() == QProcess::NormalExit ? service->exitCode() : -1;
        ended.out = QString::fromUtf8(service->readAllStandardOutput());
        ended.err = QString::fromUtf8(service->readAllStandardError());
        return ended;
    }

    // The caller keeps what was read in seen, since output can be taken from the process only
    // once. Text found there from an earlier call counts at once.
    static bool SaidLine(QProcess& service, QString& seen, const QString& text) {
        return test::WaitUntil(
            [&] {
                seen += QString::fromUtf8(service.readAllStandardError());
                return seen.contains(text);
            },
            10000);
    }

    QTemporaryDir home_;
    test::NotifySocket notify_;
};

// Each case should end with the configuration status, a reason on standard error and no message to
// the service manager. In the last case a camera is stored, but the address given names another
// one.
TEST_F(ServiceTest, NothingToRunIsAConfigurationFault) {
    struct Case {
        const char* name;
        std::vector<settings::CameraSettings> stored;
        QStringList args;
        const char* says;
    };
    const std::vector<Case> cases = {
        {"no store", {}, {}, "does not exist"},
        {"only idle cameras", {Camera(kYard, false, false)}, {}, "no camera has \"Auto Save\""},
        {"an address with nothing stored",
         {Camera(kYard, false, false)},
         {"gate"},
         "nothing is stored for it"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the cameras of the case before, because Store only adds to what is there.
        QFile::remove(StorePath());
        Store(c.stored);
        // Store opens the database even for an empty list, so it is removed again to leave the
        // folder with no store in it.
        if (c.stored.empty())
            QFile::remove(StorePath());
        const Ended ended = RunToEnd(c.args);
        EXPECT_EQ(ended.status, kExitConfig) << ended.err.toStdString();
        EXPECT_TRUE(ended.err.contains(c.says)) << ended.err.toStdString();
        EXPECT_TRUE(notify_.Messages().isEmpty()) << "told the service manager it was ready";
    }
}

TEST_F(ServiceTest, AStoreThatCannotBeReadIsAConfigurationFault) {
    // The path exists, so this is told apart from a missing store, and opening it as a database
    // fails.
    ASSERT_TRUE(QDir().mkpath(StorePath())); // a folder where the database belongs
    // Listing needs the store as much as running does, so both have to fail in the same way.
    for (const QStringList& args : {QStringList{}, QStringList{"--list"}}) {
        const Ended ended = RunToEnd(args);
        EXPECT_EQ(ended.status, kExitConfig);
        EXPECT_TRUE(ended.err.contains(StorePath() + " cannot be read")) << ended.err.toStdString();
    }
}

TEST_F(ServiceTest, ListTellsWhatWouldRunAndWhy) {
    Store({Camera(kDoor, true, false), Camera(kYard, false, false)});
    // Built with CredentialName itself, so the expected text follows if the naming of credentials
    // changes.
    const auto credentials = [](const QString& key) {
        return "    credentials: " + keyring::CredentialName(key, keyring::SecretPart::Login) +
               " " + keyring::CredentialName(key, keyring::SecretPart::FtpPassword) + "\n";
    };
    Ended ended = RunToEnd({"--list"});
    EXPECT_EQ(ended.status, 0) << ended.err.toStdString();
    // The whole output is compared, so order, indentation and the closing count are fixed too. The
    // idle camera is listed with its reason, and with its credential names all the same.
    EXPECT_EQ(ended.out.toStdString(),
              (kDoor + "\n    runs: \"Auto Save\" is on (every 5 s into /srv/door)\n" +
               credentials(kDoor) + kYard +
               "\n    not run: neither \"Auto Save\" nor \"FTP Auto\" is on\n" +
               credentials(kYard) + "1 of 2 cameras would run.\n")
                  .toStdString());

    ended = RunToEnd({"--list", "yard", "http://gate"});
    EXPECT_TRUE(ended.out.contains("http://gate/axis-cgi/mjpg/video.cgi\n    not run: nothing is "
                                   "stored for it"))
        << ended.out.toStdString();
    EXPECT_TRUE(ended.out.endsWith("No camera would run.\n"));
}

// Takes one service through its life: ready, a second copy turned away, a new camera taken on by
// SIGHUP, and a stop by SIGTERM. The steps build on each other, so their order matters.
TEST_F(ServiceTest, RunsAsAServiceWithoutADisplayOrQtWidgets) {
    Store({Camera(kDoor, true, false), Camera(kYard, false, false)});
    const std::unique_ptr<QProcess> service = Start();
    ASSERT_TRUE(notify_.WaitFor("READY=1")) << service->readAllStandardError().toStdString();
    EXPECT_TRUE(notify_.Messages().first().contains("STATUS=1 camera running"));

    // Lists the libraries mapped into the process. It is read after READY=1 and before the stop,
    // as the entry goes away with the process.
    QFile maps(QStringLiteral("/proc/%1/maps").arg(service->processId()));
    ASSERT_TRUE(maps.open(QIODevice::ReadOnly));
    const QByteArray mapped = maps.readAll();
    EXPECT_TRUE(mapped.contains("libQt6Gui")); // it draws captions
    EXPECT_FALSE(mapped.contains("libQt6Widgets"));
    EXPECT_FALSE(mapped.contains("libQt6XcbQpa"));

    // A second copy on the same settings refuses to start.
    const Ended second = RunToEnd();
    // The second copy has the same folders as the first, which is still running, and has to name
    // the first one's process number.
    EXPECT_EQ(second.status, kExitConfig);
    EXPECT_TRUE(second.err.contains(
        QStringLiteral("another copy (process %1) already runs").arg(service->processId())))
        << second.err.toStdString();

    // SIGHUP reads the store again: a camera switched on meanwhile runs.
    Store({Camera(kYard, false, true)});
    // The door's settings are still in the store, so the reload should go from one camera to two.
    QString said;
    ASSERT_EQ(::kill(static_cast<pid_t>(service->processId()), SIGHUP), 0);
    EXPECT_TRUE(SaidLine(*service, said, kYard + ": now runs: \"FTP Auto\" is on"))
        << said.toStdString();
    EXPECT_TRUE(notify_.WaitFor("STATUS=2 cameras running"));

    ASSERT_EQ(::kill(static_cast<pid_t>(service->processId()), SIGTERM), 0);
    ASSERT_TRUE(service->waitForFinished(5000));
    // A process killed by the signal itself would count as crashed; a normal exit with 0 shows
    // that SIGTERM was handled.
    EXPECT_EQ(service->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(service->exitCode(), 0);
    EXPECT_TRUE(notify_.WaitFor("STOPPING=1"));

    // The activity log keeps what standard error said.
    QFile log(home_.path() + "/state/quillbeam/quillbeam-capture.log");
    // Read after the process has ended, so the lines about stopping are in the file. It lies under
    // the XDG_STATE_HOME set in Start.
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QByteArray logged = log.readAll();
    EXPECT_TRUE(logged.contains("started: 1 camera running"));
    EXPECT_TRUE(logged.contains("SIGTERM: stopping"));
}

TEST_F(ServiceTest, SigintEndsItToo) {
    Store({Camera(kDoor, true, false)});
    // The short address picks the stored door camera, so this also covers starting with an
    // argument.
    const std::unique_ptr<QProcess> service = Start({"door:8080"});
    ASSERT_TRUE(notify_.WaitFor("READY=1"));
    ASSERT_EQ(::kill(static_cast<pid_t>(service->processId()), SIGINT), 0);
    ASSERT_TRUE(service->waitForFinished(5000));
    EXPECT_EQ(service->exitCode(), 0);
}

TEST(CameraChoice, StoredCamerasAndGivenAddresses) {
    QTemporaryDir dir;
    registry::Store store(dir.filePath("registry.sqlite"));
    ASSERT_FALSE(settings::SaveSettings(store, Camera(kDoor, true, false)));
    ASSERT_FALSE(settings::SaveSettings(store, Camera(kYard, false, false)));
    // A key that is no camera, two levels down. Only Nested gets a value, and the count of 3 below
    // takes in Nested but not its parent Other.
    registry::Key other;
    ASSERT_EQ(store.CreateKey(registry::HKEY_CURRENT_USER,
                              settings::kProductKeyPath.toString() + "\\Other\\Nested", other),
              registry::Status::ERROR_SUCCESS);
    ASSERT_EQ(store.SetValue(other, "X", registry::REG_DWORD, QByteArray(4, '\0')),
              registry::Status::ERROR_SUCCESS);

    // With no addresses given, the stored keys are all returned, those that will not run included;
    // Running counts just the one that does.
    CameraChoice all = ChooseCameras(&store, {});
    ASSERT_EQ(all.cameras.size(), 3u);
    EXPECT_EQ(all.cameras[0].key, kDoor);
    EXPECT_EQ(all.cameras[0].address, "door:8080");
    EXPECT_TRUE(all.cameras[0].Runs());
    EXPECT_FALSE(all.cameras[1].Runs());
    EXPECT_EQ(all.cameras[2].key, "Other\\Nested");
    EXPECT_FALSE(all.cameras[2].Runs()); // not a stream URL: no address to open
    EXPECT_EQ(all.Running(), 1);

    // The same camera by two spellings runs once; an address may name it in any case.
    CameraChoice given = ChooseCameras(&store, {"DOOR:8080", "http://door:8080", "gate"});
    // Three addresses give two cameras, because the first two lead to the same key. "gate" is kept
    // although nothing is stored for it.
    ASSERT_EQ(given.cameras.size(), 2u);
    EXPECT_TRUE(given.cameras[0].stored);
    EXPECT_TRUE(given.cameras[0].Runs());
    // The settings come from the store even though the address was typed in capitals.
    EXPECT_EQ(given.cameras[0].settings.saveFolder, "/srv/door");
    EXPECT_FALSE(given.cameras[1].stored);
    EXPECT_EQ(given.notices.size(), 1);

    // Nothing is made where there is no store.
    EXPECT_EQ(ChooseCameras(nullptr, {}).cameras.size(), 0u);
    // A null store is accepted: without addresses there is nothing to choose, while a named one
    // still gets its entry.
    EXPECT_EQ(ChooseCameras(nullptr, {"gate"}).cameras.size(), 1u);
}

// The address given back need not be the one typed; it only has to lead to the same key. A login
// in the typed address must not come back with it.
TEST(CameraChoice, AnAddressFromAKeyGivesTheKeyBack) {
    for (const QString& address :
         {QStringLiteral("door:8080"), QStringLiteral("http://door"),
          QStringLiteral("https://gate"), QStringLiteral("admin:secret@door/cam"),
          QStringLiteral("http://https://odd"), QStringLiteral("HTTP://Door")}) {
        SCOPED_TRACE(address.toStdString());
        const QString key = capture::SettingsKeyFor(address);
        const std::optional<QString> back = capture::AddressForSettingsKey(key);
        // Has to stop the test here, since the next lines read the value.
        ASSERT_TRUE(back);
        EXPECT_EQ(capture::SettingsKeyFor(*back), key);
        EXPECT_FALSE(back->contains("secret"));
    }
    EXPECT_FALSE(capture::AddressForSettingsKey("Other\\Nested"));
    // It has the path of a camera key but no host, so there is no address to give back.
    EXPECT_FALSE(capture::AddressForSettingsKey("http:///axis-cgi/mjpg/video.cgi"));
}

TEST(LogLines, OneLineEachWithItsPriorityForTheJournal) {
    // Each line break character becomes one space, so "\r\n" leaves two between b and c. The
    // number in front is the syslog priority, 4 for a warning and 3 for an error, which the
    // journal reads from the start of a line.
    EXPECT_EQ(StandardErrorLine(QtWarningMsg, "quillbeam.service", "a\nb\r\nc", true),
              "<4>quillbeam.service: a b  c\n");
    // Without the journal the priority is left out, as it would only clutter a terminal or a file.
    EXPECT_EQ(StandardErrorLine(QtInfoMsg, "quillbeam.service", "ready", false),
              "quillbeam.service: ready\n");
    // Qt's category "default" says nothing about the source, so the line goes without a name.
    EXPECT_EQ(StandardErrorLine(QtCriticalMsg, "default", "plain", true), "<3>plain\n");

    struct stat info {};
    ASSERT_EQ(::fstat(STDERR_FILENO, &info), 0);
    // systemd sets JOURNAL_STREAM to the device and inode of the stream it connected. Using the
    // numbers of the test's own standard error makes that look like the journal.
    qputenv("JOURNAL_STREAM", QByteArray::number(qulonglong(info.st_dev)) + ':' +
                                  QByteArray::number(qulonglong(info.st_ino)));
    EXPECT_TRUE(StandardErrorIsJournal());
    // Same device but another inode: the variable alone is not enough, as a process may inherit it
    // and have its standard error sent elsewhere.
    qputenv("JOURNAL_STREAM", QByteArray::number(qulonglong(info.st_dev)) + ":1");
    EXPECT_FALSE(StandardErrorIsJournal());
    // Also keeps the made-up value from reaching later tests in this process.
    qunsetenv("JOURNAL_STREAM");
    EXPECT_FALSE(StandardErrorIsJournal());
}

} // namespace
} // namespace qb::service
