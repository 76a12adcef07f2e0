#include "platform/dialogs/resources.h"

namespace qb::dialogs {

QString BitmapResourcePath(int id) {
    return QStringLiteral(":/qb/bitmap%1.png").arg(id);
}

QIcon LoadIconResource(int id) {
    // Resource 128, the program file's icon, is the same picture as 133.
    int picture = id == 128 ? 133 : id;
    return QIcon(QStringLiteral(":/qb/icon%1.png").arg(picture));
}

} // namespace qb::dialogs
