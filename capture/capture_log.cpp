/*
 * Defines the logging category that capture messages are written under.
 */
#include "capture/capture_log.h"

namespace qb::capture {

Q_LOGGING_CATEGORY(lcCapture, "quillbeam.capture")

} // namespace qb::capture
