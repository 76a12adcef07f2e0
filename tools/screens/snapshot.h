#pragma once
#include <QString>

class QPixmap;
class QWidget;

namespace qb::screens {

// Where the pictures go, and whether every one of them was written.
class Snapshots {
public:
    explicit Snapshots(const QString& folder);

    // Shows the window, lets it lay out and paint, and writes it as <name>.png.
    void Take(QWidget& window, const QString& name);
    // The window with a popup of it (an open drop-down list) drawn where it lies.
    void TakeWithPopup(QWidget& window, QWidget& popup, const QString& name);
    // A picture that could not be made, with the reason.
    void Fail(const QString& name, const QString& reason);

    QString Folder() const { return folder_; }
    bool AllWritten() const { return failures_ == 0; }

private:
    void Write(const QPixmap& picture, const QString& name);

    QString folder_;
    int failures_ = 0;
};

} // namespace qb::screens
