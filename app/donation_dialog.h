#pragma once
#include "app/donation_dialog_ids.h"
#include "platform/dialogs/dialog.h"

namespace qb::app {

// The Donation dialog: a request, where to send it, and a picture.
class DonationDialog : public dialogs::Dialog {
    Q_OBJECT
public:
    explicit DonationDialog(dialogs::Prompter& prompter, QWidget* parent = nullptr);
};

} // namespace qb::app
