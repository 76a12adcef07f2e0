/*
 * Holds the single definition of the logging category the header declares.
 */
#include "platform/ftp/ftp_log.h"

Q_LOGGING_CATEGORY(lcFtp, "quillbeam.ftp")
