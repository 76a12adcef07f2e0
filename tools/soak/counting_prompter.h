#pragma once
#include <QMap>
#include <QString>

#include "platform/dialogs/prompter.h"

namespace qb::soak {

// Boxes of an unattended run: each is counted by its caption and closed at once,
// and every chooser is cancelled. Its memory does not grow with the boxes.
class CountingPrompter final : public dialogs::Prompter {
public:
    dialogs::MessageResult messageBox(QWidget* owner, const QString& text, const QString& caption,
                                      dialogs::MessageIcon icon,
                                      dialogs::MessageButtons buttons) override;
    std::optional<QString> chooseOpenFile(QWidget* owner,
                                          const dialogs::FileChooserOptions& options) override;
    std::optional<text::COLORREF> chooseColor(QWidget* owner) override;
    std::optional<dialogs::FontChoice> chooseFont(QWidget* owner) override;

    int total() const { return shown; }
    const QMap<QString, int>& byCaption() const { return counts; }
    // The text of the latest box with this caption (say, why an upload failed).
    QString lastText(const QString& caption) const { return lastTexts.value(caption); }

private:
    int shown = 0;
    QMap<QString, int> counts;
    QMap<QString, QString> lastTexts;
};

} // namespace qb::soak
