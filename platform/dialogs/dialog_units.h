#pragma once
#include <QFont>
#include <QRect>

namespace qb::dialogs {

// The dialog font standing in for "MS Shell Dlg" 8 pt: metrically close and always installed.
QFont DialogFont();

// Base units of a font: average width of A-Z a-z, and the font height.
struct BaseUnits {
    int x = 0;
    int y = 0;
};
BaseUnits BaseUnitsOf(const QFont& font);

int DialogUnitsToPixelsX(int du, BaseUnits units);
int DialogUnitsToPixelsY(int du, BaseUnits units);
QRect DialogUnitsToPixels(const QRect& du, BaseUnits units);

} // namespace qb::dialogs
