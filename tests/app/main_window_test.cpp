#include "app/camera_pair.h"
#include "app/main_window.h"
#include "app/main_window_ids.h"
#include "platform/dialogs/prompter.h"
#include "tests/support/camera_pair_fixture.h"
#include "tests/support/wait_until.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace qb::app;
using qb::dialogs::IDCANCEL;
using qb::dialogs::IDOK;

namespace {

struct RecordingFactory : CameraPairFactory {
    struct Pair : CameraPair {
        RecordingFactory& owner;
        explicit Pair(RecordingFactory& o) : owner(o) {}
        void Open(const QString& a) override { owner.calls << "open:" + a; }
        void Show() override { owner.calls << "show"; }
    };
    std::unique_ptr<CameraPair> Construct(QWidget*) override {
        calls << "construct";
        return std::make_unique<Pair>(*this);
    }
    QStringList calls;
};

QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Runs the main window in a folder of its own, as the program does at start-up.
class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        previous = QDir::currentPath();
        ASSERT_TRUE(QDir::setCurrent(dir.path()));
    }
    void TearDown() override { QDir::setCurrent(previous); }
    QString HistoryFile() const { return dir.filePath("urls_used.cam"); }
    void Seed(const QByteArray& bytes) {
        QFile f(HistoryFile());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    void Open(MainWindow& w, const QString& address) {
        w.SetDlgItemText(IDC_CAMURL, address);
        w.ClickButton(IDC_OPENCAMURL);
    }

    QTemporaryDir dir;
    QString previous;
    qb::dialogs::ScriptedPrompter prompter;
    RecordingFactory cameras;
};

} // namespace

TEST_F(MainWindowTest, OpeningAddsEachAddressOnceCaseSensitivelyAndEnterWritesTheFile) {
    MainWindow w(prompter, &cameras);
    w.Create();
    EXPECT_EQ(w.GetDlgItemText(1000), QB_EXAMPLE_CAMERA_ADDRESS);
    Open(w, "b-cam:80");
    Open(w, "A-cam");
    Open(w, "a-cam");
    Open(w, "b-cam:80");
    EXPECT_EQ(w.historyList->count(), 3);
    EXPECT_EQ(cameras.calls.count("construct"), 4) << "this factory opens a pair at every click";
    EXPECT_EQ(cameras.calls.mid(0, 3), (QStringList{"construct", "open:b-cam:80", "show"}));
    EXPECT_FALSE(QFile::exists(HistoryFile())) << "opening does not write the file";

    QTimer::singleShot(0, [&] {
        w.Item<QLineEdit>(1000)->setFocus();
        QTest::keyClick(w.Item<QLineEdit>(1000), Qt::Key_Return);
    });
    EXPECT_EQ(w.DoModal(), IDOK) << "Enter presses Exit, it does not open the camera";
    EXPECT_EQ(cameras.calls.count("construct"), 4);
    EXPECT_EQ(ReadAll(HistoryFile()), QByteArray("A-cam\na-cam\nb-cam:80\n"));
}

TEST_F(MainWindowTest, EmptyAddressAddsOneEmptyEntry) {
    MainWindow w(prompter, &cameras);
    w.Create();
    Open(w, "");
    Open(w, "");
    EXPECT_EQ(cameras.calls.count("open:"), 2);
    w.Command(IDCANCEL);
    EXPECT_EQ(ReadAll(HistoryFile()), QByteArray("\n"));
}

TEST_F(MainWindowTest, ChoosingAnEntryOnlyFillsTheEdit) {
    Seed("zeta\nalpha\n");
    MainWindow w(prompter, &cameras);
    w.Create();
    w.show();
    ASSERT_EQ(w.historyList->count(), 2);
    EXPECT_EQ(w.historyList->itemText(0), "alpha");
    w.historyList->setCurrentIndex(0);
    w.historyList->setFocus();
    QTest::keyClick(w.historyList, Qt::Key_Down);
    EXPECT_EQ(w.GetDlgItemText(1000), "zeta");
    EXPECT_EQ(w.urlText, "zeta");
    EXPECT_TRUE(cameras.calls.isEmpty());
}

TEST_F(MainWindowTest, HistoryRoundTripsAndEmptyEntriesDoNotGrow) {
    Seed("b\r\n\na\na\nx y\n");
    for (int run = 0; run < 2; ++run) {
        MainWindow w(prompter, &cameras);
        w.Create();
        w.Command(IDOK);
        EXPECT_EQ(ReadAll(HistoryFile()), QByteArray("\na\na\nb\nx\n")) << "run " << run;
    }
}

TEST_F(MainWindowTest, TheListIsSortedWithoutRegardToCaseAndEqualEntriesKeepTheirOrder) {
    Seed("b\nB\ncam:8\na\nA\nb\nCam:8\n\n");
    MainWindow w(prompter, &cameras);
    w.Create();
    QStringList shown;
    for (int i = 0; i < w.historyList->count(); ++i)
        shown << w.historyList->itemText(i);
    EXPECT_EQ(shown, (QStringList{"", "a", "A", "b", "B", "b", "cam:8", "Cam:8"}));
    EXPECT_EQ(w.historyList->currentIndex(), -1);
    EXPECT_EQ(w.GetDlgItemText(1000), QB_EXAMPLE_CAMERA_ADDRESS);
    // A new address goes after the entries equal to it.
    Open(w, "CAM:8");
    EXPECT_EQ(w.historyList->itemText(8), "CAM:8");
    EXPECT_EQ(w.GetDlgItemText(1000), "CAM:8");
}

// Other kinds of file at the history's place: the window comes up at once
// with an empty list, and closing it leaves them as they were. (A link to
// /dev/zero is the reader's test: a failing writer would replace the device.)
TEST_F(MainWindowTest, AHistoryThatIsNoRegularFileIsNeitherReadNorReplaced) {
    const QString fifo = dir.filePath("fifo");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const struct {
        const char* what;
        QString target; // what urls_used.cam is, or links to
        bool link;
    } cases[] = {
        {"a FIFO", fifo, false},
        {"a link to a FIFO", fifo, true},
        {"a folder", dir.filePath("folder"), false},
    };
    ASSERT_TRUE(QDir().mkdir(dir.filePath("folder")));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(HistoryFile());
        QDir().rmdir(HistoryFile());
        if (c.link) {
            ASSERT_TRUE(QFile::link(c.target, HistoryFile()));
        } else if (c.target == fifo) {
            ASSERT_TRUE(QFile::rename(fifo, HistoryFile()));
        } else {
            ASSERT_TRUE(QDir().rename(c.target, HistoryFile()));
        }
        const QFileInfo before(HistoryFile());
        {
            MainWindow w(prompter, &cameras);
            w.Create();
            EXPECT_EQ(w.historyList->count(), 0);
            Open(w, "cam");
            w.Command(IDOK);
        }
        const QFileInfo after(HistoryFile());
        EXPECT_EQ(after.isSymLink(), before.isSymLink());
        EXPECT_EQ(after.isFile(), before.isFile());
        EXPECT_EQ(after.isDir(), before.isDir());
        EXPECT_FALSE(QFileInfo(c.target).isFile());
        // Put things back for the next case.
        if (c.link) {
            QFile::remove(HistoryFile());
        } else if (c.target == fifo) {
            ASSERT_TRUE(QFile::rename(HistoryFile(), fifo));
        } else {
            ASSERT_TRUE(QDir().rename(HistoryFile(), c.target));
        }
    }
}

TEST_F(MainWindowTest, FileGoesToTheStartUpFolderAfterTheCurrentFolderChanges) {
    MainWindow w(prompter, &cameras);
    w.Create();
    Open(w, "cam");
    QTemporaryDir elsewhere;
    QDir::setCurrent(elsewhere.path());
    w.Command(IDCANCEL);
    EXPECT_EQ(ReadAll(HistoryFile()), QByteArray("cam\n"));
    EXPECT_FALSE(QFile::exists(elsewhere.filePath("urls_used.cam")));
}

TEST_F(MainWindowTest, TooLongCurrentFolderKeepsNoHistory) {
    QString deep = dir.path();
    while (deep.toLocal8Bit().size() < 300)
        deep += "/" + QString(40, 'd');
    ASSERT_TRUE(QDir().mkpath(deep));
    ASSERT_TRUE(QDir::setCurrent(deep));
    {
        QFile f(deep + "/urls_used.cam");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("old\n");
    }
    MainWindow w(prompter, &cameras);
    w.Create();
    EXPECT_EQ(w.historyList->count(), 0);
    Open(w, "new");
    w.Command(IDOK);
    EXPECT_EQ(ReadAll(deep + "/urls_used.cam"), QByteArray("old\n"));
}

TEST_F(MainWindowTest, DonationOpensOverTheAboutBoxWhichStaysOpen) {
    MainWindow w(prompter, &cameras);
    w.Create();
    w.show();
    QStringList seen;
    qb::test::WhenModal(&w, [&](QWidget* about) {
        seen << about->windowTitle();
        qb::test::WhenModal(about, [&, about](QWidget* donation) {
            seen << donation->windowTitle();
            EXPECT_EQ(donation->parentWidget(), about);
            donation->findChild<QPushButton*>("ctl1")->click();
            QTimer::singleShot(20, [&, about] {
                seen << (about->isVisible() ? "about still open" : "about closed");
                about->findChild<QPushButton*>("ctl1")->click();
            });
        });
        about->findChild<QPushButton*>("ctl1057")->click();
    });
    w.ClickButton(IDC_ABOUT);
    EXPECT_EQ(seen, (QStringList{"About Quillbeam", "Donation", "about still open"}));
}

TEST_F(MainWindowTest, ContextMenuHasTheAboutEntry) {
    MainWindow w(prompter, &cameras);
    w.Create();
    QStringList texts;
    for (QAction* a : w.actions())
        if (!a->isSeparator())
            texts << a->text();
    EXPECT_EQ(texts, QStringList{"&About Quillbeam..."});
}

TEST_F(MainWindowTest, PasswordTypedIntoTheAddressNeverReachesTheHistory) {
    MainWindow w(prompter, &cameras);
    w.Create();
    Open(w, "viewer:s3cret@cam:81");
    Open(w, "viewer:other@cam:81"); // the same camera and user: listed once
    EXPECT_TRUE(cameras.calls.contains("open:viewer:s3cret@cam:81")) << "the camera gets it";
    ASSERT_EQ(w.historyList->count(), 1);
    EXPECT_EQ(w.historyList->itemText(0), "viewer:***@cam:81");
    w.Command(IDOK);
    EXPECT_EQ(ReadAll(HistoryFile()), QByteArray("viewer:***@cam:81\n"));
}

TEST_F(MainWindowTest, AnAddressTypedWithItsSchemeIsListedWholeWithItsPasswordMasked) {
    struct Case {
        const char* typed;
        const char* listed;
    } cases[] = {
        {"http://cam:81", "http://cam:81"},
        {"http://viewer:s3cret@cam:81", "http://viewer:***@cam:81"},
        {"HTTPS://viewer:s3cret@cam", "HTTPS://viewer:***@cam"},
        {"viewer:s3cret@cam", "viewer:***@cam"},
        {"rtsp://viewer:s3cret@cam:554/live", "rtsp://viewer:***@cam:554/live"},
        {"viewer:s3cret@cam/mjpg/video.mjpg", "viewer:***@cam/mjpg/video.mjpg"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        MainWindow w(prompter, &cameras);
        w.Create();
        Open(w, c.typed);
        EXPECT_TRUE(cameras.calls.contains(QStringLiteral("open:") + c.typed));
        ASSERT_EQ(w.historyList->count(), 1);
        EXPECT_EQ(w.historyList->itemText(0), c.listed);
    }
}

TEST_F(MainWindowTest, TypingInTheListsEditPartIsNotActedOn) {
    Seed("alpha-cam\nbeta-cam\n");
    MainWindow w(prompter, &cameras);
    w.Create();
    w.show();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    auto* address = w.Item<QLineEdit>(IDC_CAMURL);
    QLineEdit* typed = w.historyList->lineEdit();
    for (const char* text : {"al", "beta-cam", "BETA-CAM"}) {
        SCOPED_TRACE(text);
        typed->setFocus();
        typed->selectAll();
        QTest::keyClicks(typed, text);
        EXPECT_EQ(typed->text(), text) << "nothing completes the typed text";
        address->setFocus(); // focus leaves the edit part
        QCoreApplication::processEvents();
        EXPECT_EQ(address->text(), QB_EXAMPLE_CAMERA_ADDRESS);
        EXPECT_EQ(w.urlText, QB_EXAMPLE_CAMERA_ADDRESS);
    }
    // Choosing an entry from the list still copies it.
    w.historyList->setFocus();
    QTest::keyClick(w.historyList, Qt::Key_Down);
    EXPECT_EQ(address->text(), w.historyList->currentText());
    EXPECT_TRUE(cameras.calls.isEmpty());
}

TEST_F(MainWindowTest, DeleteRemovesTheHighlightedEntryOfTheOpenList) {
    Seed("alpha\nbeta\ngamma\n");
    MainWindow w(prompter, &cameras);
    w.Create();
    w.show();
    w.SetDlgItemText(IDC_CAMURL, "typed");
    w.historyList->setEditText("edit part");
    w.historyList->showPopup();
    QAbstractItemView* list = w.historyList->view();
    ASSERT_TRUE(list->isVisible());
    list->setCurrentIndex(list->model()->index(1, 0));
    QTest::keyClick(list, Qt::Key_Delete);
    ASSERT_EQ(w.historyList->count(), 2);
    EXPECT_EQ(w.historyList->itemText(0), "alpha");
    EXPECT_EQ(w.historyList->itemText(1), "gamma");
    EXPECT_TRUE(list->isVisible()) << "the list stays open for the next one";
    EXPECT_EQ(w.historyList->currentText(), "edit part");
    EXPECT_EQ(w.GetDlgItemText(IDC_CAMURL), "typed");

    QTest::keyClick(list, Qt::Key_Escape);
    EXPECT_FALSE(list->isVisible());
    QLineEdit* typed = w.historyList->lineEdit();
    typed->setFocus();
    typed->setCursorPosition(0);
    QTest::keyClick(typed, Qt::Key_Delete); // in the closed list's edit part: text only
    EXPECT_EQ(typed->text(), "dit part");
    EXPECT_EQ(w.historyList->count(), 2);

    w.Command(IDOK);
    EXPECT_EQ(ReadAll(HistoryFile()), QByteArray("alpha\ngamma\n"));
    EXPECT_TRUE(cameras.calls.isEmpty());
}

// Addresses from the command line open once the window runs, history included.
TEST_F(MainWindowTest, AddressesGivenAtStartOpenAsIfTypedAndClicked) {
    MainWindow w(prompter, &cameras);
    w.OpenAtStart({"10.0.0.5/axis", "cam.local:8080"});
    QTimer::singleShot(0, &w, [&] {
        qb::test::WaitUntil([&] { return cameras.calls.size() >= 6; });
        w.Command(IDOK);
    });
    w.DoModal();
    EXPECT_EQ(cameras.calls, QStringList({"construct", "open:10.0.0.5/axis", "show", "construct",
                                          "open:cam.local:8080", "show"}));
    EXPECT_TRUE(ReadAll(HistoryFile()).contains("10.0.0.5/axis"));
    EXPECT_TRUE(ReadAll(HistoryFile()).contains("cam.local:8080"));
}
