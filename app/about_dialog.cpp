/*
 * Builds the About box from a template made in code and opens the Donation dialog over it.
 * OnInitDialog ties the template's Donation button to OnDonation through the control id the two
 * share.
 */
#include "app/about_dialog.h"

#include "app/donation_dialog.h"
#include "platform/dialogs/resources.h"

namespace qb::app {

using namespace dialogs;

namespace {

DialogTemplate AboutTemplate() {
    DialogTemplate t;
    t.resourceId = IDD_ABOUTBOX;
    t.caption = QStringLiteral("About Quillbeam");
    t.size = QSize(250, 97);
    t.style = SystemMenu;
    t.controls = {
        {IDC_STATIC, ControlKind::Picture, BitmapResourcePath(IDB_ABOUT), QRect(6, 6, 67, 62)},
        {IDC_STATIC, ControlKind::Label, "Quillbeam Version 1.0", QRect(78, 6, 90, 8), NoPrefix},
        {IDOK, ControlKind::DefPushButton, "OK", QRect(192, 6, 48, 14)},
        {IDC_DONATION, ControlKind::PushButton, "Donation", QRect(192, 30, 48, 14)},
        {IDC_STATIC, ControlKind::Label, "No warenty of any kind is given with this program",
         QRect(6, 72, 96, 18)},
    };
    return t;
}

} // namespace

AboutDialog::AboutDialog(Prompter& prompter, QWidget* parent)
    : Dialog(AboutTemplate(), prompter, parent) {}

AboutDialog::~AboutDialog() = default;

bool AboutDialog::OnInitDialog() {
    OnClicked(IDC_DONATION, [this] { OnDonation(); });
    return Dialog::OnInitDialog();
}

void AboutDialog::OnDonation() {
    // A local object run by DoModal with this box's prompter and the box as its parent; it is gone
    // once OnDonation returns.
    DonationDialog dialog(GetPrompter(), this);
    dialog.DoModal();
}

} // namespace qb::app
