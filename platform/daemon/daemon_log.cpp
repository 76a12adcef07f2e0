#include "platform/daemon/daemon_log.h"

Q_LOGGING_CATEGORY(lcDaemon, "quillbeam.daemon")
