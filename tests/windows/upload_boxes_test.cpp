// What a camera's live view tells of its uploads: one box per failure kind,
// one box at a time, the rest in the log.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include "capture/camera.h"
#include "platform/dialogs/qt_prompter.h"
#include "tests/platform/media/media_peers.h"
#include "tests/support/camera_pair_fixture.h"
#include "tests/support/log_capture.h"
#include "tests/support/wait_until.h"

using namespace qb;
using capture::UploadOutcome;
using Result = UploadOutcome::Result;

namespace {

UploadOutcome Outcome(Result result, const QString& message) {
    UploadOutcome outcome;
    outcome.remoteName = QStringLiteral("door.jpg");
    outcome.server = QStringLiteral("ftp.example");
    outcome.result = result;
    outcome.message = message;
    return outcome;
}

} // namespace

TEST(UploadBoxes, EachFailureHasItsBoxOverTheLiveView) {
    const struct {
        Result result;
        const char* caption; // none: no box
    } cases[] = {
        {Result::Uploaded, nullptr},         {Result::FolderFailed, nullptr},
        {Result::NoSession, "InternetOpen"}, {Result::LoginFailed, "Error"},
        {Result::SendFailed, " Send Error"},
    };
    test::CameraPairFixture pair;
    pair.Open("127.0.0.1:1");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.caption ? c.caption : "no box");
        pair.prompter.messages.clear();
        Q_EMIT pair.camera->uploadFinished(Outcome(c.result, QStringLiteral("why it ended")));
        if (!c.caption) {
            EXPECT_TRUE(pair.prompter.messages.isEmpty());
            continue;
        }
        ASSERT_EQ(pair.prompter.messages.size(), 1);
        const dialogs::ShownMessage& box = pair.prompter.messages[0];
        EXPECT_EQ(box.caption, QString::fromLatin1(c.caption));
        EXPECT_EQ(box.text, "why it ended");
        EXPECT_EQ(box.icon, dialogs::MessageIcon::Information);
        EXPECT_EQ(box.owner, pair.view.data());
    }
}

// While one box is open uploads go on; another failure is logged, not boxed.
TEST(UploadBoxes, OneBoxAtATimeAndTheRestInTheLog) {
    test::CameraPairFixture pair;
    pair.Open("127.0.0.1:1");
    test::LogCapture log;
    int open = 0;
    int mostOpenAtOnce = 0;
    pair.prompter.whileMessageOpen = [&](const dialogs::ShownMessage&) {
        mostOpenAtOnce = std::max(mostOpenAtOnce, ++open);
        Q_EMIT pair.camera->uploadFinished(Outcome(Result::LoginFailed, "again"));
        Q_EMIT pair.camera->uploadFinished(Outcome(Result::Uploaded, {}));
        --open;
    };
    Q_EMIT pair.camera->uploadFinished(Outcome(Result::SendFailed, "first"));
    ASSERT_EQ(pair.prompter.messages.size(), 1);
    EXPECT_EQ(pair.prompter.messages[0].text, "first");
    EXPECT_EQ(mostOpenAtOnce, 1);
    EXPECT_EQ(log.Matching("quillbeam.capture", "box is still open").size(), 1);

    pair.prompter.whileMessageOpen = {};
    Q_EMIT pair.camera->uploadFinished(Outcome(Result::LoginFailed, "later"));
    EXPECT_EQ(pair.prompter.messages.size(), 2) << "a box again once the first was answered";
}

// "FTP Last Saved Image" while the camera's upload still runs: told, nothing sent.
TEST(UploadBoxes, AnUploadAskedForWhileOneRunsGetsTheDuplicateBox) {
    test::SilentPort server; // takes the connection and never greets
    test::CameraPairFixture pair;
    pair.Open("127.0.0.1:1");
    auto& p = *pair.panel;
    p.SetDlgItemText(windows::IDC_SAVEFOLDER, pair.SaveFolder());
    p.SetDlgItemText(windows::IDC_FTPSERVER,
                     QStringLiteral("ftp://127.0.0.1:%1").arg(server.Port()));
    p.ClickButton(windows::IDC_SAVECURRENT); // makes a name; no picture, which is fine here
    p.ClickButton(windows::IDC_FTPLASTSAVED);
    ASSERT_TRUE(pair.camera->UploadRunning());
    p.ClickButton(windows::IDC_FTPLASTSAVED);
    ASSERT_EQ(pair.prompter.messages.size(), 1);
    EXPECT_EQ(pair.prompter.messages[0].caption, " Duplicate");
    EXPECT_EQ(pair.prompter.messages[0].text, "Previus connection running");
    EXPECT_EQ(pair.prompter.messages[0].owner, pair.view.data());
    EXPECT_TRUE(pair.camera->UploadRunning()) << "the first goes on";
}

// The box of a failure that came from the background leaves the keyboard
// where the user types, and goes by itself once an upload works again.
TEST(UploadBoxes, AFailureBoxKeepsTheKeyboardAndAnUploadThatWorksEndsIt) {
    test::CameraPairFixture pair;
    pair.Open("127.0.0.1:1");
    bool closedWhileOpen = false;
    pair.prompter.whileMessageOpen = [&](const dialogs::ShownMessage& box) {
        EXPECT_TRUE(box.options.keepFocus);
        ASSERT_NE(box.options.closer, nullptr);
        Q_EMIT pair.camera->uploadFinished(Outcome(Result::Uploaded, {}));
        closedWhileOpen = box.options.closer->Closed();
    };
    Q_EMIT pair.camera->uploadFinished(Outcome(Result::LoginFailed, "530 Login incorrect."));
    ASSERT_EQ(pair.prompter.messages.size(), 1);
    EXPECT_TRUE(closedWhileOpen);
}

// The same through the real box: typing in the panel goes on while it is up.
TEST(UploadBoxes, TypingInThePanelGoesOnWhileABackgroundBoxIsUp) {
    dialogs::QtPrompter real;
    dialogs::BoxCloser closer;
    QWidget owner; // the live view, open before
    owner.show();
    QLineEdit field; // in the panel
    field.show();
    field.activateWindow();
    field.setFocus();
    ASSERT_TRUE(test::WaitUntil([&] { return field.hasFocus(); }, 2000));
    QWidget* focusWhileOpen = nullptr;
    QTimer::singleShot(200, [&] {
        QTest::keyClicks(QApplication::focusWidget(), "typed");
        focusWhileOpen = QApplication::focusWidget();
        closer.Close();
    });
    real.MessageBox(&owner, "530 Login incorrect.", "Error", dialogs::MessageIcon::Information,
                    dialogs::MessageButtons::Ok, dialogs::BoxOptions{true, &closer});
    EXPECT_EQ(focusWhileOpen, &field);
    EXPECT_EQ(field.text(), "typed");
}
