#pragma once
#include <QString>

#include "platform/dialogs/dialog.h"

namespace qb::windows {

class LiveViewWindow;

constexpr int IDD_IMAGEVIEW = 132;

// A camera's saved-image viewer: paints the file at imagePath at every paint,
// reading it anew and releasing it at once, at its pixel size from the top-left
// corner. It owns itself and clears its live view's link when it goes.
class ImageViewerWindow : public dialogs::Dialog {
    Q_OBJECT
public:
    explicit ImageViewerWindow(dialogs::Prompter& prompter);
    ~ImageViewerWindow() override;

    QString imagePath;
    LiveViewWindow* liveView = nullptr;

    void OnCancel() override;

protected:
    void PostNcDestroy() override;
    void paintEvent(QPaintEvent* event) override;
};

} // namespace qb::windows
