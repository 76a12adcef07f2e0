#pragma once
#include "platform/dialogs/dialog_template.h"
#include "windows/overlay_dialog_ids.h"

namespace qb::windows {

// "Watermark and Text": the watermark group above, the caption group below.
dialogs::DialogTemplate ImageAdditionsTemplate();

} // namespace qb::windows
