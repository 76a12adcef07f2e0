#pragma once
#include <QIcon>
#include <QString>

namespace qb::dialogs {

// Pictures kept as numbered resources, as the templates name them.
constexpr int IDI_PROGRAM = 128;   // the program file's icon: the same picture as 133
constexpr int IDR_MAINFRAME = 133; // the windows' icon
constexpr int IDB_DONATE = 135;
constexpr int IDB_ABOUT = 137;

QString BitmapResourcePath(int id); // for a Picture control's text
QIcon LoadIconResource(int id);

} // namespace qb::dialogs
