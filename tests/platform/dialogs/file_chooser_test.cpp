// The real file chooser behind the prompter, driven as a user would.
#include "platform/dialogs/qt_prompter.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

using namespace qb::dialogs;

namespace {

// Calls action once a visible modal window of type T is active; the timer
// belongs to `context`, so it ends with it.
template <class T> void WhenActive(QObject* context, std::function<void(T&)> action) {
    auto* timer = new QTimer(context);
    QObject::connect(timer, &QTimer::timeout, [=] {
        if (auto* window = qobject_cast<T*>(QApplication::activeModalWidget());
            window && window->isVisible()) {
            timer->stop();
            timer->deleteLater();
            action(*window);
        }
    });
    timer->start(10);
}

bool Touch(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly);
}

struct ChooserRun {
    std::optional<QString> answer;
    QString refusal;           // the box's text, when one was shown
    bool openAfterBox = false; // the chooser was still open behind the box
};

// Types `name` into the chooser's file name and presses Open; a refusal box is
// read and closed, then the chooser is cancelled.
ChooserRun TypeAndOpen(const QString& folder, const QString& name, bool pathMustExist) {
    ChooserRun run;
    QtPrompter prompter;
    FileChooserOptions options;
    options.title = "Image Save Location";
    options.filters = {{"JPEG File (*.jpg;*.jpeg)", "*.jpg;*.jpeg"}, {" All Files (*.*)", "*.*"}};
    options.pathMustExist = pathMustExist;
    QObject context;
    WhenActive<QFileDialog>(&context, [&](QFileDialog& chooser) {
        chooser.setDirectory(folder);
        WhenActive<QMessageBox>(&chooser, [&](QMessageBox& box) {
            run.refusal = box.text();
            box.button(QMessageBox::Ok)->click();
        });
        chooser.findChild<QLineEdit*>("fileNameEdit")->setText(name);
        chooser.findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Open)->click();
        if (chooser.isVisible()) {
            run.openAfterBox = true;
            chooser.reject();
        }
    });
    run.answer = prompter.ChooseOpenFile(nullptr, options);
    return run;
}

} // namespace

TEST(QtPrompterFile, APathThatMustExistIsCheckedWhenOpenIsPressed) {
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir("pics"));
    ASSERT_TRUE(Touch(dir.filePath("pics/old.jpg")));
    ASSERT_TRUE(Touch(dir.filePath("plain-file")));
    const QString pics = dir.filePath("pics");
    struct Case {
        const char* what;
        QString typed;
        bool pathMustExist;
        QString answer; // empty: refused
        QString missingFolder;
    } cases[] = {
        {"a new name in an existing folder", pics + "/new.jpg", true, pics + "/new.jpg", {}},
        {"an existing file", pics + "/old.jpg", true, pics + "/old.jpg", {}},
        {"a name typed alone, in the folder shown", "typed.jpg", true, pics + "/typed.jpg", {}},
        {"a name in a folder that does not exist",
         dir.filePath("missing/new.jpg"),
         true,
         {},
         dir.filePath("missing")},
        {"two missing folders deep",
         dir.filePath("gone/deeper/x.jpg"),
         true,
         {},
         dir.filePath("gone/deeper")},
        {"a name below a plain file",
         dir.filePath("plain-file/x.jpg"),
         true,
         {},
         dir.filePath("plain-file")},
        {"a missing folder where the rule is off",
         dir.filePath("missing/new.jpg"),
         false,
         dir.filePath("missing/new.jpg"),
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ChooserRun run = TypeAndOpen(pics, c.typed, c.pathMustExist);
        if (c.answer.isEmpty()) {
            EXPECT_FALSE(run.answer.has_value());
            EXPECT_TRUE(run.openAfterBox) << "the chooser stays open for another try";
            EXPECT_EQ(run.refusal,
                      c.missingFolder +
                          "\nThe folder does not exist.\nCheck the path and try again.");
        } else {
            EXPECT_EQ(run.answer, c.answer);
            EXPECT_TRUE(run.refusal.isEmpty());
        }
    }
}
