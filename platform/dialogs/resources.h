#pragma once
#include <QIcon>
#include <QString>

namespace qb::dialogs {

// Pictures kept as numbered resources, as the templates name them.
QString BitmapResourcePath(int id); // for a Picture control's text
QIcon LoadIconResource(int id);

} // namespace qb::dialogs
