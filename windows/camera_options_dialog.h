#pragma once
#include "platform/dialogs/dialog.h"
#include "settings/retention_settings.h"
#include "windows/camera_options_ids.h"

namespace qb::windows {

// "Camera Options": a camera's retention (days and megabytes kept on this
// computer, days on the server) and its daily film, reached from the action
// panel's system menu. Edits a copy; the caller takes Values() after OK.
class CameraOptionsDialog : public dialogs::Dialog {
    Q_OBJECT
public:
    CameraOptionsDialog(dialogs::Prompter& prompter, const settings::RetentionSettings& values,
                        QWidget* parent = nullptr);
    ~CameraOptionsDialog() override;

    const settings::RetentionSettings& Values() const { return values_; }

    // Largest numbers the edits take: a century of days, ten terabytes.
    static constexpr std::int32_t kMaxDays = 36500;
    static constexpr std::int32_t kMaxMegabytes = 10'000'000;

protected:
    void DoDataExchange(dialogs::DataExchange& dx) override;

private:
    settings::RetentionSettings values_;
};

} // namespace qb::windows
