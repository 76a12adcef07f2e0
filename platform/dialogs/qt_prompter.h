#pragma once
#include "platform/text/colorref.h"
#include "platform/text/logfont.h"
#include <memory>

#include "platform/dialogs/prompter.h"

class QMessageBox;

namespace qb::dialogs {

// The real boxes and choosers. Each is modal to its owner only (application-modal
// without one) and runs a nested event loop, so other windows keep working.
class QtPrompter final : public Prompter {
public:
    MessageResult MessageBox(QWidget* owner, const QString& text, const QString& caption,
                             MessageIcon icon, MessageButtons buttons,
                             const BoxOptions& options) override;
    std::optional<QString> ChooseOpenFile(QWidget* owner,
                                          const FileChooserOptions& options) override;
    std::optional<text::COLORREF> ChooseColor(QWidget* owner) override;
    std::optional<FontChoice> ChooseFont(QWidget* owner) override;
};

// The box QtPrompter::messageBox runs, made but not yet run (also for pictures of it).
std::unique_ptr<QMessageBox> MakeMessageBox(QWidget* owner, const QString& text,
                                            const QString& caption, MessageIcon icon);

// "Label (*.a;*.b)" entries as the file dialog's name filters, label text kept as shown.
QStringList NameFilters(const QList<FileFilter>& filters);

} // namespace qb::dialogs
