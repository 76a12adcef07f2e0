#include "platform/dialogs/qt_prompter.h"

#include <QApplication>
#include <QColorDialog>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>

#include "platform/dialogs/font_chooser.h"

namespace qb::dialogs {
namespace {

QMessageBox::Icon ToQtIcon(MessageIcon icon) {
    switch (icon) {
    case MessageIcon::Information:
        return QMessageBox::Information;
    case MessageIcon::Warning:
        return QMessageBox::Warning;
    case MessageIcon::Error:
        return QMessageBox::Critical;
    case MessageIcon::None:
        break;
    }
    return QMessageBox::NoIcon;
}

// Some platforms activate every window shown: while the user types in a
// field, a box that should leave the keyboard alone hands it straight back.
class KeyboardKeeper final : public QObject {
public:
    explicit KeyboardKeeper(QWidget* typingIn) : typingIn_(typingIn) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::WindowActivate && typingIn_ && typingIn_->isVisible()) {
            typingIn_->activateWindow();
            typingIn_->setFocus(Qt::OtherFocusReason);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QPointer<QWidget> typingIn_;
};

// Must run before exec(), which makes a dialog without any modality application-modal and would
// then block the other windows too.
template <class D> void MakeModalTo(D& dialog, QWidget* owner) {
    dialog.setWindowModality(owner ? Qt::WindowModal : Qt::ApplicationModal);
}

// Qt's chooser takes any name in a folder that does not exist; with the
// must-exist rule for paths, such a name is refused with a box and the chooser
// stays open, so a mistyped folder never reaches the caller.
class OpenFileDialog final : public QFileDialog {
public:
    OpenFileDialog(QWidget* owner, const FileChooserOptions& options)
        : QFileDialog(owner, options.title), pathMustExist_(options.pathMustExist) {}

    // Returning without calling the base accept() keeps the chooser's exec() running. With the
    // rule on, "/data/new/a.jpg" is refused while "/data/new" is missing, but "/data/a.jpg" goes
    // on to the base class if "/data" exists, whether or not the file does.
    void accept() override {
        const QStringList chosen = selectedFiles();
        if (pathMustExist_ && !chosen.isEmpty()) {
            const QFileInfo file(chosen.first());
            // A folder typed whole is opened by the chooser itself.
            if (!file.isDir() && !QFileInfo(file.absolutePath()).isDir()) {
                // The temporary pointer keeps the box alive until exec() returns, at the end of
                // this statement.
                MakeMessageBox(this,
                               QStringLiteral("%1\nThe folder does not exist.\n"
                                              "Check the path and try again.")
                                   .arg(file.absolutePath()),
                               windowTitle(), MessageIcon::Warning)
                    ->exec();
                return;
            }
        }
        // The base class still applies the file mode: with ExistingFile it reports a missing file
        // itself and stays open.
        QFileDialog::accept();
    }

private:
    bool pathMustExist_;
};

} // namespace

QStringList NameFilters(const QList<FileFilter>& filters) {
    QStringList out;
    for (const FileFilter& filter : filters) {
        QString patterns = filter.patterns;
        patterns.replace(';', ' ');
        out << QStringLiteral("%1 (%2)").arg(filter.label, patterns);
    }
    return out;
}

// The returned pointer owns the box even though it has a Qt parent; deleting the box also takes it
// off the parent's list of children.
std::unique_ptr<QMessageBox> MakeMessageBox(QWidget* owner, const QString& text,
                                            const QString& caption, MessageIcon icon) {
    auto box = std::make_unique<QMessageBox>(ToQtIcon(icon), caption, text, QMessageBox::Ok, owner);
    MakeModalTo(*box, owner);
    return box;
}

MessageResult QtPrompter::MessageBox(QWidget* owner, const QString& text, const QString& caption,
                                     MessageIcon icon, MessageButtons, const BoxOptions& options) {
    const std::unique_ptr<QMessageBox> box = MakeMessageBox(owner, text, caption, icon);
    if (options.closer)
        QObject::connect(options.closer, &BoxCloser::closeRequested, box.get(),
                         [dialog = box.get()] { dialog->done(0); });
    if (!options.keepFocus) {
        box->exec();
        return MessageResult::Ok;
    }
    // A modal box takes the keyboard wherever the user types; this one waits
    // the same way, in a loop of its own, but is shown without being activated.
    box->setWindowModality(Qt::NonModal);
    box->setAttribute(Qt::WA_ShowWithoutActivating);
    KeyboardKeeper keeper(QApplication::focusWidget());
    box->installEventFilter(&keeper);
    QEventLoop loop;
    QObject::connect(box.get(), &QDialog::finished, &loop, &QEventLoop::quit);
    box->show();
    loop.exec();
    return MessageResult::Ok;
}

std::optional<QString> QtPrompter::ChooseOpenFile(QWidget* owner,
                                                  const FileChooserOptions& options) {
    OpenFileDialog dialog(owner, options);
    MakeModalTo(dialog, owner);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(options.mustExist ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !options.promptOverwrite);
    QStringList filters = NameFilters(options.filters);
    if (!filters.isEmpty()) {
        dialog.setNameFilters(filters);
        dialog.selectNameFilter(filters.first());
    }
    if (!options.defaultExtension.isEmpty())
        dialog.setDefaultSuffix(options.defaultExtension);
    if (!options.initialFile.isEmpty())
        dialog.selectFile(options.initialFile);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().first();
}

std::optional<text::COLORREF> QtPrompter::ChooseColor(QWidget* owner) {
    // QColorDialog keeps its custom colours for the whole process, shared by every chooser.
    QColorDialog dialog(QColor(0, 0, 0), owner);
    MakeModalTo(dialog, owner);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return text::ColorRefFrom(dialog.selectedColor());
}

std::optional<FontChoice> QtPrompter::ChooseFont(QWidget* owner) {
    FontChooser dialog(owner);
    MakeModalTo(dialog, owner);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.Choice();
}

} // namespace qb::dialogs
