/*
 * Shows one image file in a resizable window, unscaled from the top left corner. The file is
 * decoded again at each paint, so a changed picture appears with the next repaint. Cancel destroys
 * the window, and PostNcDestroy then asks for the object's deletion.
 */
#include "capture/imageview.h"

#include <QImageReader>
#include <QPainter>

#include "capture/camview.h"

namespace qb::capture {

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

imageview::imageview(Prompter& prompter) : Dialog(ImageViewTemplate(), prompter) {
    Create();
    move(0, 0);
}

imageview::~imageview() {
    // The live view points back at this window; without the reset that pointer would dangle.
    if (liveView)
        liveView->imageViewer = nullptr;
}

void imageview::OnCancel() {
    DestroyWindow();
}

void imageview::PostNcDestroy() {
    DeleteWhenIdle();
}

void imageview::paintEvent(QPaintEvent* event) {
    Dialog::paintEvent(event);
    if (imagePath.isEmpty())
        return;
    // Read at every paint and dropped at once, so the file is never held open.
    QImageReader reader(imagePath);
    QImage picture = reader.read();
    // A missing or unreadable file leaves just the dialog's own painting.
    if (picture.isNull())
        return;
    QPainter painter(this);
    painter.drawImage(QPoint(0, 0), picture);
}

} // namespace qb::capture
