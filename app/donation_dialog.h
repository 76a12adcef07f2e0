#pragma once
#include "platform/dialogs/dialog.h"

namespace qb::app {

constexpr int IDD_DONATE = 136;
constexpr int IDB_DONATE = 135;

// The Donation dialog: a request, where to send it, and a picture.
class DonationDialog : public dialogs::Dialog {
    Q_OBJECT
public:
    explicit DonationDialog(dialogs::Prompter& prompter, QWidget* parent = nullptr);
};

} // namespace qb::app
