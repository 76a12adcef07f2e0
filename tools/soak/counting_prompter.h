#pragma once
#include <QEventLoop>
#include <QMap>
#include <QPointer>
#include <QString>
#include <vector>

#include "platform/dialogs/prompter.h"

namespace qb::soak {

// Boxes of an unattended run: each is counted by its caption and closed at once,
// or, while boxes are held, left open (in its own event loop, as a real box is)
// until released; every chooser is cancelled. Its memory does not grow with the
// boxes.
class CountingPrompter final : public dialogs::Prompter {
public:
    dialogs::MessageResult MessageBox(QWidget* owner, const QString& text, const QString& caption,
                                      dialogs::MessageIcon icon, dialogs::MessageButtons buttons,
                                      const dialogs::BoxOptions& options) override;
    std::optional<QString> ChooseOpenFile(QWidget* owner,
                                          const dialogs::FileChooserOptions& options) override;
    std::optional<text::COLORREF> ChooseColor(QWidget* owner) override;
    std::optional<dialogs::FontChoice> ChooseFont(QWidget* owner) override;

    // From now on boxes stay open until ReleaseHeldBoxes(), as if nobody were there.
    void HoldBoxes() { holding_ = true; }
    void ReleaseHeldBoxes();
    // The most boxes open at once over one window, since the start.
    int MostOpenOverOneWindow() const { return mostOpenOverOneWindow_; }

    int Total() const { return shown_; }
    const QMap<QString, int>& ByCaption() const { return counts_; }
    // The text of the latest box with this caption (say, why an upload failed).
    QString LastText(const QString& caption) const { return lastTexts_.value(caption); }

private:
    int shown_ = 0;
    QMap<QString, int> counts_;
    QMap<QString, QString> lastTexts_;
    bool holding_ = false;
    std::vector<QPointer<QEventLoop>> held_;
    QMap<QWidget*, int> openOver_;
    int mostOpenOverOneWindow_ = 0;
};

} // namespace qb::soak
