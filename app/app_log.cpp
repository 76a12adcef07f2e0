/*
 * Defines the shell's logging category; ActivityLog::Take accepts its "quillbeam." prefix.
 */
#include "app/app_log.h"

Q_LOGGING_CATEGORY(lcApp, "quillbeam.app")
