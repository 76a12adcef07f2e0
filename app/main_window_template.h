#pragma once
#include "app/main_window_ids.h"
#include "platform/dialogs/dialog_template.h"

namespace qb::app {

dialogs::DialogTemplate UrlDialogTemplate();

} // namespace qb::app
