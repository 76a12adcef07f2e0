/*
 * Shows a saved picture in a resizable window, decoding the file again for each paint. Cancel
 * destroys the window, after which PostNcDestroy has the object deleted once it is idle.
 */
#include "windows/image_viewer_window.h"

#include <QImageReader>
#include <QPainter>

namespace qb::windows {

using namespace dialogs;

namespace {

DialogTemplate ImageViewTemplate() {
    DialogTemplate t;
    t.resourceId = IDD_IMAGEVIEW;
    t.caption = QStringLiteral("Image");
    t.size = QSize(302, 265);
    t.style = SystemMenu | Sizable | MinimizeBox | MaximizeBox;
    t.controls = {
        {IDCANCEL, ControlKind::PushButton, "Cancel", QRect(248, 7, 50, 14)},
    };
    return t;
}

} // namespace

ImageViewerWindow::ImageViewerWindow(Prompter& prompter) : Dialog(ImageViewTemplate(), prompter) {
    Create();
    move(0, 0);
}

ImageViewerWindow::~ImageViewerWindow() = default;

void ImageViewerWindow::OnCancel() {
    DestroyWindow();
}

void ImageViewerWindow::PostNcDestroy() {
    DeleteWhenIdle();
}

void ImageViewerWindow::paintEvent(QPaintEvent* event) {
    // The base class paints first, so the picture lies over the dialog's background.
    Dialog::paintEvent(event);
    if (imagePath_.isEmpty())
        return;
    // Read at every paint and dropped at once, so the file is never held open.
    QImageReader reader(imagePath_);
    QImage picture = reader.read();
    // A missing or undecodable file gives a null image; the background stays and no message is
    // shown.
    if (picture.isNull())
        return;
    QPainter painter(this);
    painter.drawImage(QPoint(0, 0), picture);
}

} // namespace qb::windows
