/*
 * Defines the logging category that keyring warnings are written to.
 */
#include "platform/keyring/keyring_log.h"

Q_LOGGING_CATEGORY(lcKeyring, "quillbeam.keyring")
