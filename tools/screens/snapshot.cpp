/*
 * Grabs widgets into pixmaps, saves them as PNG files in one folder and counts the failures. Both
 * ways of taking a picture end in Write, whose failed saves go through Fail, the same counter the
 * scenes use for pictures they could not make.
 */
#include "tools/screens/snapshot.h"

#include <cstdio>

#include <QApplication>
#include <QDir>
#include <QPainter>
#include <QPixmap>
#include <QWidget>

namespace qb::screens {

Snapshots::Snapshots(const QString& folder) : folder_(QDir(folder).absolutePath()) {
    QDir().mkpath(folder_);
}

void Snapshots::Take(QWidget& window, const QString& name) {
    window.show();
    QApplication::processEvents();
    Write(window.grab(), name);
}

void Snapshots::TakeWithPopup(QWidget& window, QWidget& popup, const QString& name) {
    QApplication::processEvents();
    const QPixmap back = window.grab();
    const QPixmap front = popup.grab();
    const QPoint offset = popup.mapToGlobal(QPoint(0, 0)) - window.mapToGlobal(QPoint(0, 0));
    // The union is in window coordinates. A 400x300 window with a 200x100 popup at (50, 280) gives
    // 400x380; a popup starting at x = -10 moves the left edge there, and subtracting topLeft
    // shifts both drawings right by 10.
    const QRect both = QRect(QPoint(0, 0), back.size()) | QRect(offset, front.size());
    QPixmap picture(both.size());
    picture.fill(window.palette().color(QPalette::Window));
    QPainter painter(&picture);
    painter.drawPixmap(-both.topLeft(), back);
    painter.drawPixmap(offset - both.topLeft(), front);
    painter.end();
    Write(picture, name);
}

void Snapshots::Write(const QPixmap& picture, const QString& name) {
    const QString path = QDir(folder_).filePath(name + QStringLiteral(".png"));
    if (!picture.save(path, "PNG", 0)) { // 0: smallest file
        Fail(name, QStringLiteral("cannot write %1").arg(path));
        return;
    }
    std::printf("%s\n", qPrintable(path));
}

void Snapshots::Fail(const QString& name, const QString& reason) {
    ++failures_;
    std::fprintf(stderr, "quillbeam-screens: %s: %s\n", qPrintable(name), qPrintable(reason));
}

} // namespace qb::screens
