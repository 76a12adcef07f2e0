/*
 * Defines the category under which imaging messages are logged and filtered.
 */
#include "platform/imaging/imaging_log.h"

Q_LOGGING_CATEGORY(lcImaging, "quillbeam.imaging")
