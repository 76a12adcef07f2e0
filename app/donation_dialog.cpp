/*
 * Supplies the fixed content of the Donation dialog: a text, a picture, a notice and an OK button.
 * No handler is set here, so its behaviour is that of the base class.
 */
#include "app/donation_dialog.h"

#include "platform/dialogs/resources.h"

namespace qb::app {

using namespace dialogs;

namespace {

DialogTemplate DonateTemplate() {
    DialogTemplate t;
    t.resourceId = IDD_DONATE;
    t.caption = QStringLiteral("Donation");
    // The controls have to fit inside: OK ends at 249 + 50 = 299 across, the picture at 19 + 128 =
    // 147 down.
    t.size = QSize(310, 161);
    t.style = SystemMenu;
    t.controls = {
        {IDOK, ControlKind::DefPushButton, "OK", QRect(249, 7, 50, 14)},
        {IDC_STATIC, ControlKind::Label,
         "If Quillbeam is useful to you, please send a donation of 10 US dollars "
         "to keep it going.\n\nPlease send it to:\n_Tarnwick\nPO Box 1001\n"
         "Ostrava 702 00\nCzech Republic",
         QRect(18, 18, 99, 81)},
        {IDC_STATIC, ControlKind::Picture, BitmapResourcePath(IDB_DONATE), QRect(136, 19, 97, 128)},
        {IDC_STATIC, ControlKind::Label, "No warrenty of any kind is given with this program.",
         QRect(21, 121, 94, 21)},
    };
    return t;
}

} // namespace

DonationDialog::DonationDialog(Prompter& prompter, QWidget* parent)
    : Dialog(DonateTemplate(), prompter, parent) {}

} // namespace qb::app
