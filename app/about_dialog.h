#pragma once
#include "app/about_dialog_ids.h"
#include "platform/dialogs/dialog.h"

namespace qb::app {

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
