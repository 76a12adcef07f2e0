#include "retention/retention_log.h"

namespace qb::retention {

Q_LOGGING_CATEGORY(lcRetention, "quillbeam.retention")

} // namespace qb::retention
