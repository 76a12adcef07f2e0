/*
 * Builds Qt resource paths from picture numbers: 135 gives ":/qb/bitmap135.png", while icon 128
 * loads ":/qb/icon133.png".
 */
#include "platform/dialogs/resources.h"

namespace qb::dialogs {

QString BitmapResourcePath(int id) {
    return QStringLiteral(":/qb/bitmap%1.png").arg(id);
}

QIcon LoadIconResource(int id) {
    const int picture = id == IDI_PROGRAM ? IDR_MAINFRAME : id;
    return QIcon(QStringLiteral(":/qb/icon%1.png").arg(picture));
}

} // namespace qb::dialogs
