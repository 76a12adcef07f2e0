/*
 * Defines the logging category that the header declares, once per program.
 */
#include "platform/registry/registry_log.h"

Q_LOGGING_CATEGORY(lcRegistry, "quillbeam.settings")
