#pragma once
#include "platform/dialogs/dialog.h"

namespace qb::app {

constexpr int IDD_ABOUTBOX = 100;
constexpr int IDC_DONATION = 1057;
constexpr int IDB_ABOUT = 137;

// The About box; its Donation button opens the Donation dialog over it.
class AboutDialog : public dialogs::Dialog {
    Q_OBJECT
public:
    explicit AboutDialog(dialogs::Prompter& prompter, QWidget* parent = nullptr);
    ~AboutDialog() override;

    void OnDonation();

protected:
    bool OnInitDialog() override;
};

} // namespace qb::app
