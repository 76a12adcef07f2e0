#pragma once
#include <QLoggingCategory>

// Signals, the service manager and the instance lock ("quillbeam.daemon").
Q_DECLARE_LOGGING_CATEGORY(lcDaemon)
