/*
 * Defines the logging category under which the service's messages can be filtered.
 */
#include "service/service_log.h"

Q_LOGGING_CATEGORY(lcService, "quillbeam.service")
