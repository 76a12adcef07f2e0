#pragma once
#include <QLoggingCategory>

// Why the desktop keyring cannot be used, and its failed calls ("quillbeam.keyring").
// Never a secret.
Q_DECLARE_LOGGING_CATEGORY(lcKeyring)
