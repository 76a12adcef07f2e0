#pragma once
#include <QString>

#include "platform/dialogs/dialog.h"

namespace qb::windows {

constexpr int IDD_IMAGEVIEW = 132;

// A camera's saved-image viewer: paints the file at imagePath at every paint,
// reading it anew and releasing it at once, at its pixel size from the top-left
// corner. It owns itself.
class ImageViewerWindow : public dialogs::Dialog {
    Q_OBJECT
public:
    explicit ImageViewerWindow(dialogs::Prompter& prompter);
    ~ImageViewerWindow() override;

    // The file to paint from the next paint on.
    void ShowFile(const QString& path) { imagePath_ = path; }
    const QString& ImagePath() const { return imagePath_; }

    void OnCancel() override;

protected:
    void PostNcDestroy() override;
    void paintEvent(QPaintEvent* event) override;

private:
    QString imagePath_;
};

} // namespace qb::windows
